#include "platform/byte_array_bridge.h"
#include "tests/support/memory_link.h"

#include "cli/pin_turns.h"
#include "protocol/block_reply.h"
#include "protocol/read_block_request.h"
#include "protocol/write_block_request.h"

#include <QSignalSpy>
#include <QTest>

using namespace korvane;

namespace {

const QString kShared = QStringLiteral("10.0.0.250");
const QString kA = QStringLiteral("02:4B:00:00:00:0A");
const QString kB = QStringLiteral("02:4B:00:00:00:0B");

QByteArray readRequest(quint16 offset)
{
    return toByteArray(encodeReadBlockRequest(offset));
}

QByteArray reply(quint16 offset, std::uint8_t fill)
{
    BlockData data{};
    data.fill(fill);
    return toByteArray(encodeBlockReply(offset, data));
}

QByteArray writeRequest()
{
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    return toByteArray(encodeWriteBlockRequest(16, bytes));
}

// What one unit's link was handed.
struct Heard {
    QList<std::pair<QString, QByteArray>> datagrams;
    void listen(DeviceLink& link)
    {
        QObject::connect(&link, &DeviceLink::datagramReceived,
                         [this](const QString& source, const QByteArray& bytes) { datagrams.append({source, bytes}); });
    }
};

// The turns over a memory link, with a pin that records each MAC it points
// the entry at and fails for those in failing.
struct Box {
    MemoryLink link;
    QStringList pins;
    QStringList failing;
    PinTurns turns{link, kShared, [this](const QString& mac) -> std::optional<QString> {
                       if (failing.contains(mac))
                           return QStringLiteral("no such adapter");
                       pins.append(mac);
                       return std::nullopt;
                   }};
    Heard a;
    Heard b;
    Box()
    {
        a.listen(turns.unitLink(kA));
        b.listen(turns.unitLink(kB));
    }
    DeviceLink& unitA() { return turns.unitLink(kA); }
    DeviceLink& unitB() { return turns.unitLink(kB); }
};

} // namespace

class PinTurnsTest : public QObject {
    Q_OBJECT
private slots:
    // Each read waits until the one before it is answered, and each reply
    // reaches only the unit that asked.
    void aReplyReachesTheUnitThatAsked()
    {
        Box box;
        box.unitA().send(kShared, readRequest(0));
        box.unitB().send(kShared, readRequest(0));
        QCOMPARE(box.pins, QStringList{kA});
        QCOMPARE(box.link.sent.size(), 1);
        box.link.deliver(kShared, reply(0, 0xAA));
        QCOMPARE(box.a.datagrams.size(), 1);
        QCOMPARE(box.b.datagrams.size(), 0);
        QCOMPARE(box.pins, (QStringList{kA, kB}));
        QCOMPARE(box.link.sent.size(), 2);
        box.link.deliver(kShared, reply(0, 0xBB));
        QCOMPARE(box.a.datagrams.size(), 1);
        QCOMPARE(box.b.datagrams.size(), 1);
        QCOMPARE(box.b.datagrams.front().second, reply(0, 0xBB));
    }

    // No device answers a write: its turn ends as it is sent, and a unit
    // sending twice in a row is pinned once.
    void writesDoNotHoldTheEntry()
    {
        Box box;
        box.unitA().send(kShared, writeRequest());
        box.unitA().send(kShared, writeRequest());
        box.unitB().send(kShared, writeRequest());
        QCOMPARE(box.link.sent.size(), 3);
        QCOMPARE(box.pins, (QStringList{kA, kB}));
        QCOMPARE(box.turns.turnsTaken(), 3);
    }

    // A reply from the shared address that nobody waits for, or of another
    // block than the one asked for, reaches no unit; datagrams from other
    // addresses reach every unit.
    void strayRepliesReachNoUnit()
    {
        Box box;
        box.link.deliver(kShared, reply(0, 0x11));
        box.unitA().send(kShared, readRequest(16));
        box.link.deliver(kShared, reply(0, 0x22));
        QCOMPARE(box.a.datagrams.size(), 0);
        QCOMPARE(box.b.datagrams.size(), 0);
        box.link.deliver(QStringLiteral("10.0.0.21"), reply(0, 0x33));
        QCOMPARE(box.a.datagrams.size(), 1);
        QCOMPARE(box.b.datagrams.size(), 1);
        // Still waiting for block 16: B's read has not gone out.
        box.unitB().send(kShared, readRequest(0));
        QCOMPARE(box.link.sent.size(), 1);
        box.link.deliver(kShared, reply(16, 0x44));
        QCOMPARE(box.a.datagrams.size(), 2);
        QCOMPARE(box.link.sent.size(), 2);
    }

    // A reply that never comes ends the turn after the hold.
    void aLostReplyEndsTheTurnAfterTheHold()
    {
        Box box;
        box.unitA().send(kShared, readRequest(0));
        box.unitB().send(kShared, readRequest(0));
        QCOMPARE(box.link.sent.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(box.link.sent.size(), 2, 5 * int(PinTurns::kHold.count()));
        QCOMPARE(box.turns.repliesMissed(), 1);
        QCOMPARE(box.pins, (QStringList{kA, kB}));
    }

    // A unit the entry cannot be pinned to gets nothing sent, then or later,
    // since it would reach whichever unit the entry points at.
    void nothingIsSentUnpinned()
    {
        Box box;
        box.failing = {kA};
        QSignalSpy failed(&box.turns, &PinTurns::pinFailed);
        box.unitB().send(kShared, writeRequest());
        box.unitA().send(kShared, writeRequest());
        box.unitA().send(kShared, readRequest(0));
        box.unitB().send(kShared, readRequest(0));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.front().at(0).toString(), kA);
        QCOMPARE(box.link.sent.size(), 2);
        // After a failed pin the entry is pinned again, whatever it held before.
        QCOMPARE(box.pins, (QStringList{kB, kB}));
    }

    // Ended, the turns send straight and pin nothing; other addresses never wait.
    void sendsGoStraightOtherwise()
    {
        Box box;
        box.unitA().send(kShared, readRequest(0));
        box.unitB().send(QStringLiteral("10.0.0.22"), readRequest(0));
        QCOMPARE(box.link.sent.size(), 2);
        box.turns.end();
        box.unitB().send(kShared, readRequest(0));
        QCOMPARE(box.link.sent.size(), 3);
        QCOMPARE(box.pins, QStringList{kA});
        box.link.deliver(kShared, reply(0, 0x55));
        QCOMPARE(box.a.datagrams.size(), 1);
        QCOMPARE(box.b.datagrams.size(), 1);
    }

    // The same broadcast from several units goes out once.
    void oneBroadcastServesEveryUnit()
    {
        Box box;
        box.unitA().broadcast(readRequest(0));
        box.unitB().broadcast(readRequest(0));
        box.unitB().broadcast(readRequest(16));
        QCOMPARE(box.link.sent.size(), 2);
        QTest::qWait(int(PinTurns::kBroadcastShare.count()) + 20);
        box.unitA().broadcast(readRequest(16));
        QCOMPARE(box.link.sent.size(), 3);
    }
};

QTEST_GUILESS_MAIN(PinTurnsTest)
#include "tst_pin_turns.moc"
