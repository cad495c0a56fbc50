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

// A block 0 from the unit whose MAC ends in last.
QByteArray blockZero(std::uint8_t last)
{
    BlockData data{};
    const std::uint8_t mac[] = {0x02, 0x4B, 0, 0, 0, last};
    std::copy(std::begin(mac), std::end(mac), data.begin());
    return toByteArray(encodeBlockReply(0, data));
}

QByteArray writeRequest(std::uint8_t first = 1)
{
    const std::uint8_t bytes[4] = {first, 2, 3, 4};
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
    // A read of another block than 0 waits until the one before it is
    // answered, and the reply reaches only the unit that asked.
    void aReplyReachesTheUnitThatAsked()
    {
        Box box;
        box.unitA().send(kShared, readRequest(16));
        box.unitB().send(kShared, readRequest(16));
        QCOMPARE(box.pins, QStringList{kA});
        QCOMPARE(box.link.sent.size(), 1);
        box.link.deliver(kShared, reply(16, 0xAA));
        QCOMPARE(box.a.datagrams.size(), 1);
        QCOMPARE(box.b.datagrams.size(), 0);
        QCOMPARE(box.pins, (QStringList{kA, kB}));
        QCOMPARE(box.link.sent.size(), 2);
        box.link.deliver(kShared, reply(16, 0xBB));
        QCOMPARE(box.a.datagrams.size(), 1);
        QCOMPARE(box.b.datagrams.size(), 1);
        QCOMPARE(box.b.datagrams.front().second, reply(16, 0xBB));
    }

    // A block 0 names its sender: reads of it do not wait for their
    // replies, and each reply reaches the unit of its MAC, or none.
    void aBlockZeroReachesTheUnitOfItsMac()
    {
        Box box;
        box.unitA().send(kShared, readRequest(0));
        box.unitB().send(kShared, readRequest(0));
        QCOMPARE(box.link.sent.size(), 2);
        QCOMPARE(box.pins, (QStringList{kA, kB}));
        box.link.deliver({{kShared, blockZero(0x0B)}, {kShared, blockZero(0x0A)}, {kShared, blockZero(0x0C)}});
        QCOMPARE(box.a.datagrams.size(), 1);
        QCOMPARE(box.a.datagrams.front().second, blockZero(0x0A));
        QCOMPARE(box.b.datagrams.size(), 1);
        QCOMPARE(box.b.datagrams.front().second, blockZero(0x0B));
    }

    // No device answers a write: its turn ends as it is sent, and a unit
    // sending twice in a row is pinned once.
    void writesDoNotHoldTheEntry()
    {
        Box box;
        box.unitA().send(kShared, writeRequest());
        box.unitA().send(kShared, writeRequest(2));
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
        box.link.deliver(kShared, reply(16, 0x11));
        box.unitA().send(kShared, readRequest(16));
        box.link.deliver(kShared, reply(48, 0x22));
        QCOMPARE(box.a.datagrams.size(), 0);
        QCOMPARE(box.b.datagrams.size(), 0);
        box.link.deliver(QStringLiteral("10.0.0.21"), reply(0, 0x33));
        QCOMPARE(box.a.datagrams.size(), 1);
        QCOMPARE(box.b.datagrams.size(), 1);
        // Still waiting for block 16: B's read has not gone out.
        box.unitB().send(kShared, readRequest(64));
        QCOMPARE(box.link.sent.size(), 1);
        box.link.deliver(kShared, reply(16, 0x44));
        QCOMPARE(box.a.datagrams.size(), 2);
        QCOMPARE(box.link.sent.size(), 2);
    }

    // A reply that does not come ends the turn after the hold; until it
    // comes late (to the unit that asked) or the late window passes, no
    // other unit asks for that block, so the two could not be told apart.
    void aLateReplyReachesTheUnitThatAsked()
    {
        Box box;
        box.unitA().send(kShared, readRequest(16));
        box.unitB().send(kShared, readRequest(16));
        box.unitB().send(kShared, readRequest(48));
        QCOMPARE(box.link.sent.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(box.turns.repliesMissed(), 1, 5 * int(PinTurns::kHold.count()));
        QCOMPARE(box.link.sent.size(), 1);
        box.link.deliver(kShared, reply(16, 0xAA));
        QCOMPARE(box.a.datagrams.size(), 1);
        QCOMPARE(box.b.datagrams.size(), 0);
        // The block is no longer expected: B's read of it goes, then its next.
        QCOMPARE(box.link.sent.size(), 2);
        QCOMPARE(box.link.sent[1].bytes, readRequest(16));
        box.link.deliver(kShared, reply(16, 0xBB));
        QCOMPARE(box.a.datagrams.size(), 1);
        QCOMPARE(box.b.datagrams.size(), 1);
        QCOMPARE(box.link.sent.size(), 3);
        QCOMPARE(box.link.sent[2].bytes, readRequest(48));
    }

    // Kept back by a miss of another unit, a read goes once the late window is over.
    void aKeptBackReadGoesAfterTheLateWindow()
    {
        Box box;
        box.unitA().send(kShared, readRequest(16));
        QTRY_COMPARE_WITH_TIMEOUT(box.turns.repliesMissed(), 1, 5 * int(PinTurns::kHold.count()));
        box.unitB().send(kShared, readRequest(16));
        QCOMPARE(box.link.sent.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(box.link.sent.size(), 2, 3 * int(PinTurns::kLateWindow.count()));
        // Now too late for A: a reply of block 16 is B's.
        box.link.deliver(kShared, reply(16, 0xBB));
        QCOMPARE(box.a.datagrams.size(), 0);
        QCOMPARE(box.b.datagrams.size(), 1);
    }

    // Units take turns in rotation, and a datagram asked for again while the
    // same one waits goes out once.
    void unitsTakeTurnsInRotation()
    {
        Box box;
        box.unitA().send(kShared, readRequest(16));
        box.unitA().send(kShared, writeRequest(1));
        box.unitA().send(kShared, writeRequest(2));
        box.unitB().send(kShared, writeRequest(3));
        box.unitB().send(kShared, writeRequest(3));
        box.link.deliver(kShared, reply(16, 0xAA));
        QList<QByteArray> sent;
        for (const MemoryLink::Sent& datagram : box.link.sent)
            sent.append(datagram.bytes);
        QCOMPARE(sent, (QList<QByteArray>{readRequest(16), writeRequest(1), writeRequest(3), writeRequest(2)}));
        QCOMPARE(box.pins, (QStringList{kA, kB, kA}));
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
        box.unitA().send(kShared, readRequest(16));
        box.unitB().send(QStringLiteral("10.0.0.22"), readRequest(16));
        QCOMPARE(box.link.sent.size(), 2);
        box.turns.end();
        box.unitB().send(kShared, readRequest(16));
        QCOMPARE(box.link.sent.size(), 3);
        QCOMPARE(box.pins, QStringList{kA});
        box.link.deliver(kShared, reply(16, 0x55));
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
