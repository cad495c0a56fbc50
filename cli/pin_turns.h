#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

class DatagramBatch;
class DeviceLink;

// Units that all answer from one address (a box at its factory address),
// each reached alone by pinning the machine's neighbour entry of that address
// to its MAC, and all of them worked on at once: every unit gets a link of
// its own, and what a unit sends to the shared address waits its turn. A
// turn pins the entry to the unit's MAC, sends, and, for a read request,
// holds the entry until the reply to that block comes back (or kHold
// passes), so that every reply from the address is handed to the unit that
// asked for it and to no other. A write or a command, which no device
// answers, ends its turn at once. So one unit's pause between two writes is
// the other units' time to talk, and a box is written in about the time of
// one unit.
//
// Datagrams from other addresses reach every unit's link; a reply from the
// shared address that no unit is waiting for reaches none. The units' own
// pauses only grow: a datagram leaves at its turn, never before.
class PinTurns : public QObject {
    Q_OBJECT
public:
    // Points the neighbour entry at a unit's MAC; nothing, or why it could not.
    using Pin = std::function<std::optional<QString>(const QString& mac)>;

    // Longest a read request holds the entry waiting for its reply; a
    // reply later than this is taken as lost, as a verified write would.
    static constexpr std::chrono::milliseconds kHold{200};
    // Identical broadcasts of different units within this time go out once:
    // every unit's link hears the replies anyway.
    static constexpr std::chrono::milliseconds kBroadcastShare{100};

    PinTurns(DeviceLink& link, QString address, Pin pin, QObject* parent = nullptr);
    ~PinTurns() override;

    // The link of the unit of mac, made on the first call and owned here.
    DeviceLink& unitLink(const QString& mac);

    // From now on sends to the address go straight out, no entry is pinned
    // again, and nothing more waits: the caller removes the pin.
    void end();
    bool ended() const { return ended_; }

    // Datagrams sent to the address, and turns that waited for a reply in vain.
    qsizetype turnsTaken() const { return turnsTaken_; }
    qsizetype repliesMissed() const { return repliesMissed_; }

signals:
    // The entry could not be pinned to this unit's MAC: nothing of it is
    // sent to the address from now on.
    void pinFailed(const QString& mac, const QString& reason);

private:
    class UnitLink;
    struct Turn {
        UnitLink* unit = nullptr;
        QByteArray datagram;
        std::optional<quint16> awaitedBlock;  // a read request's block
    };

    friend class UnitLink;
    void send(UnitLink& unit, const QString& address, const QByteArray& datagram);
    void broadcast(const QByteArray& datagram);
    void serve();
    void release();
    void onDatagrams(const DatagramBatch& batch);

    DeviceLink& link_;
    QString address_;
    Pin pin_;
    std::vector<std::unique_ptr<UnitLink>> units_;
    std::deque<Turn> turns_;
    UnitLink* holder_ = nullptr;  // whose read request is out
    quint16 awaitedBlock_ = 0;
    UnitLink* pinnedTo_ = nullptr;
    QSet<QString> unpinnable_;
    QTimer hold_;
    QByteArray lastBroadcast_;
    std::chrono::steady_clock::time_point lastBroadcastAt_{};
    qsizetype turnsTaken_ = 0;
    qsizetype repliesMissed_ = 0;
    bool serving_ = false;
    bool ended_ = false;
};

} // namespace korvane
