#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

struct BlockReply;
class DatagramBatch;
class DeviceLink;

// Units that all answer from one address (a box at its factory address),
// each reached alone by pinning the machine's neighbour entry of that address
// to its MAC, and all of them worked on at once: every unit gets a link of
// its own, and what a unit sends to the shared address waits its turn. A
// turn pins the entry to the unit's MAC and sends. So one unit's pause
// between two writes is the other units' time to talk, and a box is written
// in about the time of one unit.
//
// Every reply from the shared address reaches the one unit it belongs to:
// a block 0 carries its sender's MAC and goes to the unit of that MAC (or to
// none), so a read of block 0 ends its turn as it leaves, as writes and
// commands do, which no device answers. Any other block is the answer of
// whoever asked for it: a read of one holds the entry until that block comes
// back (or kHold passes). A reply that does not come in time is one that
// may still come, so for kLateWindow no other unit asks for that block, and
// when it does come it goes to the unit that asked.
//
// The units take turns in rotation, so that one with much to send never
// keeps the others waiting behind it, and a datagram a unit sends again
// while the same one still waits goes out once. Datagrams from other
// addresses reach every unit's link. The units' own pauses only grow: a
// datagram leaves at its turn, never before.
class PinTurns : public QObject {
    Q_OBJECT
public:
    // Points the neighbour entry at a unit's MAC; nothing, or why it could not.
    using Pin = std::function<std::optional<QString>(const QString& mac)>;

    // Longest a read of a block other than 0 holds the entry waiting for its
    // reply, as long as a verified write waits for a late one.
    static constexpr std::chrono::milliseconds kHold{200};
    // How long a reply that did not come in its hold is still expected.
    static constexpr std::chrono::milliseconds kLateWindow{300};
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

    // Datagrams sent to the address, and reads whose reply did not come in their hold.
    qsizetype turnsTaken() const { return turnsTaken_; }
    qsizetype repliesMissed() const { return repliesMissed_; }

signals:
    // The entry could not be pinned to this unit's MAC: nothing of it is
    // sent to the address from now on.
    void pinFailed(const QString& mac, const QString& reason);

private:
    using Clock = std::chrono::steady_clock;
    class UnitLink;
    struct Turn {
        QByteArray datagram;
        std::optional<quint16> heldFor;  // a read of a block other than 0
    };
    struct Miss {
        UnitLink* unit = nullptr;
        quint16 block = 0;
        Clock::time_point until;
    };

    friend class UnitLink;
    void send(UnitLink& unit, const QString& address, const QByteArray& datagram);
    void broadcast(const QByteArray& datagram);
    bool mayGo(const UnitLink& unit) const;
    void serve();
    void release();
    void onDatagrams(const DatagramBatch& batch);
    UnitLink* ownerOf(const BlockReply& reply);

    DeviceLink& link_;
    QString address_;
    Pin pin_;
    std::vector<std::unique_ptr<UnitLink>> units_;
    std::deque<UnitLink*> ready_;  // units with turns waiting, in rotation
    UnitLink* holder_ = nullptr;   // whose read is out
    quint16 heldFor_ = 0;
    UnitLink* pinnedTo_ = nullptr;
    std::vector<Miss> misses_;
    QTimer hold_;
    QTimer blocked_;  // every unit waiting is kept back by a miss until then
    QByteArray lastBroadcast_;
    Clock::time_point lastBroadcastAt_{};
    qsizetype turnsTaken_ = 0;
    qsizetype repliesMissed_ = 0;
    bool serving_ = false;
    bool ended_ = false;
};

} // namespace korvane
