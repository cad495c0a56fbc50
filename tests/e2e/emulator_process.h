#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

// What one emulated device reported in a dump.
struct EmulatedReply {
    quint16 offset = 0;
    QString delivery;  // "broadcast" or "unicast"
    QString outcome;   // "pending", "sent", "lost", "silent", "out-of-range", "malformed", "unrouted"
    bool held = false;
    qint64 order = 0;  // position among all datagrams the emulator sent; 0 when not sent
};

struct EmulatedWrite {
    quint16 offset = 0;
    int size = 0;
    QString delivery;
    QString result;  // "applied", "out-of-range", "broadcast-ignored", "silent"
};

struct EmulatedCommand {
    int code = 0;
    int argument = 0;
    QString delivery;
};

struct EmulatedDeviceState {
    QString address;
    QString mac;
    QString link;  // its own link (--own-link), or empty
    QByteArray memory;  // 768 bytes
    bool silent = false;
    QList<EmulatedReply> replies;
    QList<EmulatedWrite> writes;
    QList<EmulatedCommand> commands;
    qint64 ignored = 0;

    bool hasPendingReplies() const;
    // Offsets of the replies that went out as block replies, in the order sent.
    QList<quint16> sentOffsets() const;
    // Order of the first datagram sent, or 0 when none was.
    qint64 firstSent() const;
};

struct EmulatorState {
    QList<EmulatedDeviceState> devices;

    const EmulatedDeviceState* device(const QString& address) const;
    // Device addresses in the order of their first datagram sent; with
    // since, counting only the replies after that many of each device's.
    QStringList addressesByFirstReply(const QHash<QString, qsizetype>& since = {}) const;
};

// Parses the emulator's JSON dump; nothing when it is not one.
std::optional<EmulatorState> parseEmulatorDump(const QByteArray& json);

// The device emulator as a child process, driven through its standard input.
// launchPrefix runs it elsewhere, e.g. {"ip", "netns", "exec", "ns"}.
class EmulatorProcess {
public:
    EmulatorProcess(QString executable, QStringList launchPrefix = {});
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // Starts it and waits for its "ready" line; false (see errorText) when it
    // exits or stays silent instead.
    bool start(const QStringList& arguments);

    // Sends one command line, gives its one-line answer (empty on failure).
    QString command(const QString& line);

    // The emulator's current state, or nothing when it cannot be had.
    std::optional<EmulatorState> state();

    // Waits for the process to end by itself; its exit code, or nothing.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    void stop();

    qint64 processId() const;
    QString errorText() const;
    QProcess& process() { return *process_; }

private:
    std::optional<QByteArray> readLine(std::chrono::milliseconds timeout);

    QString executable_;
    QStringList launchPrefix_;
    std::unique_ptr<QProcess> process_;
    QByteArray stdoutBuffer_;
    QString error_;
};
