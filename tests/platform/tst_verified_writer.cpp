// Verified writes to several devices at once over a link to emulated
// devices: clean, lossy, silent and write-ignoring devices, each kept to its
// own pace.

#include "tests/support/emulated_link.h"
#include "tests/support/sample_device.h"
#include "platform/byte_array_bridge.h"
#include "form/messages.h"
#include "platform/verified_writer.h"
#include "protocol/block_reply.h"
#include "protocol/parameter_memory.h"
#include "protocol/read_block_request.h"
#include "protocol/write_block_request.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <optional>
#include <span>

using namespace std::chrono_literals;
using korvane::WriteVerdict;

namespace {

using korvane::asBytes;
using korvane::toByteArray;

using korvane::emulator::DeviceBehaviour;

// Devices answer a millisecond after they are asked, as over a network.
DeviceBehaviour behaving(double writeLoss = 0.0, bool ignoresWrites = false,
                         std::optional<std::uint64_t> silentAfter = std::nullopt)
{
    DeviceBehaviour behaviour;
    behaviour.timing.delay = 1ms;
    behaviour.writeLoss = writeLoss;
    behaviour.ignoresWrites = ignoresWrites;
    // An empty silentAfter leaves the device answering throughout. Otherwise it is the number of
    // requests taken before silence: 0 never answers, 5 takes the five writes and then ignores the
    // read-backs.
    behaviour.silentAfter = silentAfter;
    return behaviour;
}

// Every datagram the writer sent to each device: when, and whether a write.
struct Sends {
    // Entry i here and entry i of isWrite describe the same datagram, so both lists must grow
    // together.
    QList<qint64> at;  // ns
    QList<bool> isWrite;
};

// Devices on the far side of the link, each starting with empty memory, and
// the times of what the writer sent them.
class DeviceField : public EmulatedLink {
public:
    DeviceField()
    {
        // The clock has to run before the first send, because the hook below stamps each datagram
        // with the time elapsed since here.
        clock.start();
        onSend = [this](const QString& destination, const QByteArray& datagram) {
            // The entry is made on the first datagram to an address, so the size of sends counts
            // the devices that were actually written to.
            Sends& to = sends[destination];
            to.at.append(clock.nsecsElapsed());
            // Whatever does not decode as a write request counts as a read, which is what selects
            // the shorter pause in the checks.
            to.isWrite.append(korvane::decodeWriteBlockRequest(asBytes(datagram)).has_value());
        };
    }

    void add(const QString& address, const DeviceBehaviour& behaviour, std::uint64_t seed = 1)
    {
        EmulatedLink::add(address, korvane::ParameterMemory{}, behaviour, seed);
    }
    const korvane::ParameterMemory& memory(const QString& address) const
    {
        // The address must have been added before; there is no fallback for an unknown one.
        return devices.value(address)->memory();
    }

    QElapsedTimer clock;
    QHash<QString, Sends> sends;
};

korvane::Settings parameters(int n)
{
    korvane::Settings p;
    p.serverPort = static_cast<std::uint16_t>(8000 + n);
    p.dhcp = n % 2 == 1;
    p.card = 0x00BC6140u + static_cast<std::uint32_t>(n);
    p.ip = {10, 0, 0, static_cast<std::uint8_t>(n)};
    p.gateway = {10, 0, 0, 254};
    p.mask = {255, 255, 255, 0};
    p.dns = {10, 0, 0, 253};
    p.serverAddr = "server-" + std::to_string(n) + ".example.test.local";  // both halves
    p.deviceId = "AB" + std::to_string(1000 + n);
    return p;
}

// What a read would show of the written areas, compared area by area.
bool holds(const korvane::ParameterMemory& memory, const korvane::Settings& p)
{
    // The expected memory is built from the form, then each written area is compared through the
    // block that a read-back would fetch. One differing field in one area is enough to fail.
    const korvane::ParameterMemory expected = korvane::sample::writtenMemory(p);
    for (const korvane::WriteArea area : korvane::kWriteOrder) {
        const auto block = memory.readBlock(korvane::readBackOffset(area));
        if (!korvane::differingFields(area, expected, block->data).empty())
            return false;
    }
    return true;
}

// Results are collected in a list before being keyed by device, so a device reported twice would
// show as an extra entry.
struct Outcome {
    QString device;
    WriteVerdict verdict;
};

} // namespace

// Each test builds its own field and writer, so no state passes between them. The field is
// declared first and therefore outlives the writer that refers to it. Sends, replies and timers
// advance only while a QTRY macro or qWait runs the event loop.
class VerifiedWriterTest : public QObject {
    Q_OBJECT
private slots:
    void cleanDeviceGetsFiveWritesAndFiveReadBacksAtTheirPace()
    {
        DeviceField field;
        field.add("10.0.0.1", behaving());
        korvane::VerifiedWriter writer(field);
        QSignalSpy finished(&writer, &korvane::VerifiedWriter::finished);
        bool finishedOnAReply = false;
        // The flag is read inside the finished signal itself. It stays false if the writer
        // finishes from a timer rather than while the link is delivering a reply.
        connect(&writer, &korvane::VerifiedWriter::finished, this, [&] { finishedOnAReply = field.delivering; });

        const quint64 id = writer.start("10.0.0.1", parameters(1));
        // No event loop has run yet, so this datagram can only have been sent by start() itself.
        QCOMPARE(field.sent.size(), 1);  // the first write goes at once
        QCOMPARE(writer.active(), 1);

        // The pauses alone add up to 4 × 200 + 200 + 4 × 40 = 1160 ms, well within the limit.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        QCOMPARE(finished[0][0].toULongLong(), id);
        QCOMPARE(finished[0][1].toString(), QString("10.0.0.1"));
        const auto verdict = finished[0][2].value<WriteVerdict>();
        QVERIFY(verdict.confirmed);
        QCOMPARE(verdict.resendRounds, 0);
        QCOMPARE(writer.active(), 0);
        // Confirmed by the last read-back reply itself, not after a wait for late ones.
        QVERIFY(finishedOnAReply);

        QList<QByteArray> expected;
        for (const auto& datagram : korvane::encodeWriteSequence(parameters(1)))
            expected.append(toByteArray(datagram));
        // The read-backs are expected in this order, after all five writes. The block at offset 32
        // is not asked for.
        for (const int offset : {0, 16, 48, 64, 80}) {
            const auto request = korvane::encodeReadBlockRequest(static_cast<std::uint16_t>(offset));
            expected.append(toByteArray(request));
        }
        QList<QByteArray> sent;
        for (const auto& datagram : field.sent) {
            QCOMPARE(datagram.destination, QString("10.0.0.1"));
            sent.append(datagram.bytes);
        }
        // Comparing the whole list also rules out a resend, a duplicate or a read-back slipped in
        // between two writes.
        QCOMPARE(sent, expected);

        // Indices 0 to 4 are the writes and 5 to 9 the read requests, so the gap before index 5 is
        // the one from the last write to the first read.
        const auto& at = field.sends["10.0.0.1"].at;
        const qint64 ms = 1'000'000;
        for (int i = 1; i < 5; ++i)
            QVERIFY(at[i] - at[i - 1] >= 200 * ms);
        QVERIFY(at[5] - at[4] >= 200 * ms);  // the device had a write's pause to store the last area
        for (int i = 6; i < 10; ++i)
            QVERIFY(at[i] - at[i - 1] >= 40 * ms);
        // The wait is longer than either pause, so a further datagram still scheduled after the
        // verdict would show up in the count.
        QTest::qWait(300);
        QCOMPARE(field.sent.size(), 10);
    }

    void devicesOfEveryKindAtOnceShareOneTimer()
    {
        DeviceField field;
        const QString clean = "10.0.0.1", lossy = "10.0.0.2", silent = "10.0.0.3", ignoring = "10.0.0.4",
                      fallsSilent = "10.0.0.5", late = "10.0.0.6";
        field.add(clean, behaving());
        // The fixed seed makes the losses the same on each run.
        field.add(lossy, behaving(0.3), 7);
        field.add(silent, behaving(0.0, false, 0));
        field.add(ignoring, behaving(0.0, true));
        field.add(fallsSilent, behaving(0.0, false, 5));  // takes the five writes, answers nothing after
        field.add(late, behaving());

        korvane::VerifiedWriter writer(field);
        QList<Outcome> outcomes;
        connect(&writer, &korvane::VerifiedWriter::finished, this,
                [&](quint64, const QString& device, const WriteVerdict& verdict) { outcomes.append({device, verdict}); });
        // The order of this list ties each device to its form: clean gets parameters(1), lossy
        // parameters(2). The memory checks below rely on that.
        int n = 1;
        for (const QString& device : {clean, lossy, silent, ignoring, fallsSilent})
            writer.start(device, parameters(n++));
        QCOMPARE(writer.active(), 5);
        // This one joins while the others are in the 200 ms pause after their first write, so the
        // shared timer has to fit in a device with a different rhythm.
        QTimer::singleShot(90ms, this, [&] { writer.start(late, parameters(6)); });

        // The slowest case sets the limit: the silent device's 40 datagrams need at least 4 × 1160
        // + 3 × 200 = 5240 ms of pauses.
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 6, 15000);
        QCOMPARE(writer.active(), 0);
        QCOMPARE(writer.findChildren<QTimer*>().size(), 1);

        QHash<QString, WriteVerdict> verdicts;
        for (const Outcome& outcome : outcomes)
            verdicts.insert(outcome.device, outcome.verdict);
        QVERIFY(verdicts[clean].confirmed);
        QVERIFY(verdicts[late].confirmed);
        QVERIFY(holds(field.memory(clean), parameters(1)));
        QVERIFY(holds(field.memory(late), parameters(6)));
        // The lossy device either holds the form or is reported.
        QCOMPARE(verdicts[lossy].confirmed, holds(field.memory(lossy), parameters(2)));

        QVERIFY(!verdicts[silent].confirmed);
        QVERIFY(!verdicts[silent].anyReply);
        QCOMPARE(verdicts[silent].resendRounds, 3);
        QCOMPARE(QString::fromStdString(korvane::unconfirmedMessage(silent.toStdString(), verdicts[silent])),
                 QString("下发参数未被设备确认：10.0.0.3\n设备没有应答"));
        // Writes draw no reply of their own, so a device that took all five but answers no
        // read-back still counts as one that never replied.
        QVERIFY(!verdicts[fallsSilent].anyReply);

        QVERIFY(!verdicts[ignoring].confirmed);
        QVERIFY(verdicts[ignoring].anyReply);
        QVERIFY(verdicts[ignoring].differing.size() >= 8);
        QVERIFY(QString::fromStdString(korvane::unconfirmedMessage(ignoring.toStdString(), verdicts[ignoring]))
                    .startsWith("下发参数未被设备确认：10.0.0.4\n不一致：服务器地址、端口"));

        // Each device kept its own pauses although six writes shared the link.
        const qint64 ms = 1'000'000;
        QCOMPARE(field.sends.size(), 6);
        for (auto it = field.sends.cbegin(); it != field.sends.cend(); ++it) {
            const Sends& device = it.value();
            QVERIFY(device.at.size() >= 10);
            for (int i = 1; i < device.at.size(); ++i) {
                // A write on either side of the gap calls for the long pause: write to read and
                // read to write (the start of a resend round) need 200 ms, read to read only 40
                // ms.
                const qint64 least = (device.isWrite[i] || device.isWrite[i - 1]) ? 200 * ms : 40 * ms;
                QVERIFY2(device.at[i] - device.at[i - 1] >= least,
                         qPrintable(QString("%1: pause %2 ns before datagram %3")
                                        .arg(it.key())
                                        .arg(device.at[i] - device.at[i - 1])
                                        .arg(i)));
            }
        }
        // A silent device gets the first try and three whole rounds, nothing more.
        QCOMPARE(field.sends[silent].at.size(), 40);
    }

    void lossyWritesEndAsTheFormSaidOrReported_data()
    {
        // The column name and type must match the QFETCH in the test, which runs once for each
        // row.
        QTest::addColumn<double>("loss");
        QTest::newRow("10% of writes lost") << 0.1;
        QTest::newRow("30% of writes lost") << 0.3;
        QTest::newRow("60% of writes lost") << 0.6;
    }

    void lossyWritesEndAsTheFormSaidOrReported()
    {
        QFETCH(double, loss);
        DeviceField field;
        // Many writes at once, each device with its own draw of losses.
        constexpr int kDevices = 24;
        korvane::VerifiedWriter writer(field);
        QHash<QString, WriteVerdict> verdicts;
        connect(&writer, &korvane::VerifiedWriter::finished, this,
                [&](quint64, const QString& device, const WriteVerdict& verdict) { verdicts.insert(device, verdict); });
        for (int n = 1; n <= kDevices; ++n) {
            const QString device = QString("10.0.1.%1").arg(n);
            // The device must exist before start(), which sends the first write at once. The seed
            // differs per device but not per run, for example 15838 for n = 2.
            field.add(device, behaving(loss), static_cast<std::uint64_t>(n * 7919));
            writer.start(device, parameters(n));
        }
        QTRY_COMPARE_WITH_TIMEOUT(verdicts.size(), kDevices, 20000);
        int confirmed = 0;
        for (int n = 1; n <= kDevices; ++n) {
            const QString device = QString("10.0.1.%1").arg(n);
            const bool holdsForm = holds(field.memory(device), parameters(n));
            QCOMPARE(verdicts[device].confirmed, holdsForm);  // never silently different
            if (!holdsForm) {
                // Only writes are lost here, so read-backs still get answers, and a failed device
                // must be reported with the fields that differ rather than as silent.
                QVERIFY(verdicts[device].anyReply);
                QVERIFY(!verdicts[device].differing.empty());
            }
            confirmed += verdicts[device].confirmed ? 1 : 0;
        }
        // With one try and three resend rounds, a write is lost for good with a chance of 0.1^4,
        // or 1 in 10,000, so full success can be demanded. At 60% it is 0.6^4, about 13%, so there
        // only the agreement of verdict and memory is checked.
        if (loss <= 0.1)
            QCOMPARE(confirmed, kDevices);
    }

    void aNewerWriteToTheSameDeviceSupersedesTheOlder()
    {
        DeviceField field;
        field.add("10.0.0.1", behaving());
        korvane::VerifiedWriter writer(field);
        QList<quint64> ids;
        QList<WriteVerdict> verdicts;
        connect(&writer, &korvane::VerifiedWriter::finished, this,
                [&](quint64 id, const QString&, const WriteVerdict& verdict) {
                    ids.append(id);
                    verdicts.append(verdict);
                });
        const quint64 first = writer.start("10.0.0.1", parameters(1));
        // By 300 ms the writes due at 0 and 200 ms are out and the third, due at 400 ms, is not,
        // so the first job is interrupted in mid-sequence.
        QTest::qWait(300);
        QCOMPARE(ids.size(), 0);
        const quint64 second = writer.start("10.0.0.1", parameters(2));
        QVERIFY(first != second);
        QTRY_COMPARE_WITH_TIMEOUT(ids.size(), 2, 15000);
        // The first ended the moment the second began: its resends would
        // have undone the second write. The device holds the second press.
        QCOMPARE(ids, (QList<quint64>{first, second}));
        QVERIFY(verdicts[0].superseded);
        QVERIFY(!verdicts[0].confirmed);
        // A superseded write yields an empty message, so there is nothing to show the user about
        // it.
        QVERIFY(korvane::unconfirmedMessage("10.0.0.1", verdicts[0]).empty());
        QVERIFY(verdicts[1].confirmed);
        QVERIFY(!verdicts[1].superseded);
        QVERIFY(holds(field.memory("10.0.0.1"), parameters(2)));
        // Two writes of the first went out before the second began, then none.
        int firstWrites = 0;
        // Index 1 is the first job's second write, sent at about 200 ms. A count of one shows that
        // it went out before the second job began and was not resent afterwards.
        for (const auto& sent : field.sent)
            firstWrites += sent.bytes == toByteArray(korvane::encodeWriteSequence(parameters(1))[1]) ? 1 : 0;
        QCOMPARE(firstWrites, 1);
    }

    void otherListenersStillSeeTheReplies()
    {
        DeviceField field;
        field.add("10.0.0.1", behaving());
        int replies = 0;
        connect(&field, &korvane::DeviceLink::datagramReceived, this, [&](const QString&, const QByteArray&) { ++replies; });
        korvane::VerifiedWriter writer(field);
        QSignalSpy finished(&writer, &korvane::VerifiedWriter::finished);
        writer.start("10.0.0.1", parameters(1));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        // Ten datagrams go out but only the five read requests are answered. The writer's own
        // listening must not swallow those replies.
        QCOMPARE(replies, 5);
    }

    void repliesFromOtherDevicesConfirmNothing()
    {
        DeviceField field;
        field.add("10.0.0.1", behaving(0.0, true));  // ignores the writes
        korvane::VerifiedWriter writer(field);
        QSignalSpy finished(&writer, &korvane::VerifiedWriter::finished);
        writer.start("10.0.0.1", parameters(1));
        // Another host answers every read-back block with exactly what was written.
        const korvane::ParameterMemory good = korvane::sample::writtenMemory(parameters(1));
        connect(&field, &korvane::DeviceLink::datagramReceived, this, [&](const QString& source, const QByteArray& bytes) {
            if (source != "10.0.0.1" || bytes.size() < 4)
                return;
            // The offset is taken from the reply with its low byte first, so 0x30 0x00 gives 48.
            // The quint8 casts keep a byte of 0x80 or more from turning negative where char is
            // signed.
            const auto block = good.readBlock(static_cast<std::uint16_t>(quint8(bytes[2]) | quint8(bytes[3]) << 8));
            const auto reply = korvane::encodeBlockReply(block->offset, block->data);
            // The zero timer delivers the copy after the current delivery has returned, not nested
            // inside it. The reply is captured by value because the local is gone by then.
            QTimer::singleShot(0, &field, [&field, reply] {
                field.deliver("10.0.0.2", toByteArray(reply));
            });
        });
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        // The matching content came from the wrong address, so it must not count. The device that
        // was written to still holds nothing of the form.
        QVERIFY(!finished[0][2].value<WriteVerdict>().confirmed);
    }
};

// The tests need an event loop for their timers but no display, so a core application is enough.
// The moc include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(VerifiedWriterTest)
#include "tst_verified_writer.moc"
