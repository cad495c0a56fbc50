#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace korvane::emulator {

// Line commands on standard input, and the POSIX signals that ask for a dump
// (SIGUSR1) or an orderly stop (SIGINT, SIGTERM), all delivered on the event
// loop. Signals reach it through a self-pipe, the only thing a handler may
// safely do.
class ControlChannel : public QObject {
    Q_OBJECT
public:
    explicit ControlChannel(QObject* parent = nullptr);
    ~ControlChannel() override;

    // Starts watching standard input and installs the signal handlers. Gives
    // false when the self-pipe cannot be made.
    bool start();

signals:
    void commandReceived(const QString& line);
    void dumpRequested();
    void stopRequested();

private:
    void readInput();
    void readSignal();

    QSocketNotifier* input_ = nullptr;
    QSocketNotifier* signals_ = nullptr;
    QByteArray pending_;
};

} // namespace korvane::emulator
