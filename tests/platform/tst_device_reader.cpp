/*
 * Runs DeviceReader against emulated devices and checks what it asks, of whom, and when it stops.
 * An EmulatedLink stands in for the network: it keeps the sent datagrams, answers from each
 * device's memory, and can lose a block once or deliver a foreign datagram. A test sets up the
 * link, starts a scan (broadcast) or a read (named addresses), and waits for finished. The
 * readings and the recorded requests are compared only after that signal, because the answers
 * arrive through the event loop.
 */
#include "platform/device_reader.h"
#include "protocol/byte_order.h"
#include "protocol/parameter_memory.h"
#include "protocol/read_block_request.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/emulated_link.h"
#include "platform/byte_array_bridge.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <optional>

using namespace korvane;

namespace {

// Requests for one offset (any offset, when none is given) that went to an
// address, not the broadcasts.
int unicastRequests(const MemoryLink& link, const QString& address, std::optional<quint16> offset = std::nullopt)
{
    int count = 0;
    for (const MemoryLink::Sent& s : link.sent) {
        const auto decoded = decodeReadBlockRequest(korvane::asBytes(s.bytes));
        // Offset 0 is a valid block, so the test is whether an offset was given, not whether it is
        // nonzero.
        if (s.destination == address && decoded && (!offset || *decoded == *offset))
            ++count;
    }
    return count;
}

// Devices answer a few milliseconds after they are asked, as over a network.
emulator::DeviceBehaviour answering()
{
    emulator::DeviceBehaviour behaviour;
    behaviour.timing.delay = std::chrono::milliseconds(3);
    return behaviour;
}

emulator::DeviceBehaviour silent()
{
    // The device is on the link but sends no replies, so the reader has to give up on it by
    // waiting.
    emulator::DeviceBehaviour behaviour = answering();
    behaviour.silent = true;
    return behaviour;
}

ParameterMemory memoryWith(std::uint8_t tag, const std::string& serverAddr)
{
    ParameterMemory memory;
    auto bytes = memory.bytes();
    // The tag shifts the whole pattern, so devices with different tags hold different bytes. With
    // tag 1, byte 2 is 15; values above 255 wrap around.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + tag);
    // Bytes 64 to 95 are the server address: a shorter text is filled up with zeros, a longer one
    // cut at 32.
    for (std::size_t i = 0; i < 32; ++i)
        bytes[64 + i] = i < serverAddr.size() ? static_cast<std::uint8_t>(serverAddr[i]) : 0;
    return memory;
}

DeviceReader::Options quick()
{
    DeviceReader::Options options;
    // Well above the 3 ms that the devices take, yet short enough to keep the tests with silent
    // devices quick.
    options.wait = std::chrono::milliseconds(100);
    return options;
}

} // namespace

class DeviceReaderTest : public QObject {
    Q_OBJECT

private slots:
    void scanAsksAgainForWhatWasLost();
    void readIgnoresOtherSendersAndGivesUpOnSilence();
    void blocksHeardTwiceCountOnce();
    void parallelBoundsTheDevicesReadAtOnce();
    void askingAgainKeepsToItsBudget();
};

// Hosts that each forge one reply: the devices that sent most are asked
// again first, only so many sources are asked, and the time spent is bounded.
void DeviceReaderTest::askingAgainKeepsToItsBudget()
{
    EmulatedLink link;
    link.add("198.18.1.10", memoryWith(1, "a"), answering());
    // The real device lacks just this one block after the broadcasts, which makes it the most
    // complete source.
    link.losesOnce.insert("198.18.1.10", 64);
    DeviceReader::Options options = quick();
    // Fewer than the 31 sources heard, so some have to be left out.
    options.retrySources = 10;
    options.retryTime = std::chrono::milliseconds(300);
    DeviceReader reader(link, options);
    // The spy is set up before the reading starts, so the signal cannot be missed.
    QSignalSpy finished(&reader, &DeviceReader::finished);
    reader.scan({});
    // Each of these hosts delivers the block at offset 0 and no other, so 36 of its 37 blocks are
    // missing.
    for (int i = 1; i <= 30; ++i)
        link.deliver(QStringLiteral("198.18.2.%1").arg(i), hexBytes("FE 0A 00 00 02 F0 00 00 00 01 50 00 00 00 00 00 01 00 00 00"));
    QVERIFY(finished.wait(10000));

    QVERIFY(reader.reading("198.18.1.10")->complete);
    // The single request is for the lost block. It was sent although 30 other sources were
    // competing for the same limits.
    QCOMPARE(unicastRequests(link, "198.18.1.10"), 1);
    int asked = 0;
    for (int i = 1; i <= 30; ++i) {
        const int requests = unicastRequests(link, QStringLiteral("198.18.2.%1").arg(i));
        asked += requests > 0 ? 1 : 0;
        // 36 requests 40 ms apart do not fit in 300 ms.
        QVERIFY2(requests < 36, qPrintable(QString::number(requests)));
    }
    // Ten sources may be asked again, and the real device takes one of the places.
    QCOMPARE(asked, 9);
    // Sources that were not asked again, or not completed, still stay in the readings.
    QCOMPARE(reader.readings().size(), 31);
}

void DeviceReaderTest::scanAsksAgainForWhatWasLost()
{
    EmulatedLink link;
    link.add("198.18.1.10", memoryWith(1, "collector.example.org-01"), answering());
    // One block lost from the settings and one from the card list, so both parts have to be filled
    // in later.
    link.losesOnce.insert("198.18.1.10", 64);
    link.losesOnce.insert("198.18.1.10", 512);
    link.add("198.18.1.11", memoryWith(2, "b"), answering());
    link.add("198.18.1.12", memoryWith(3, "c"), silent());
    DeviceReader reader(link, quick());
    QSignalSpy finished(&reader, &DeviceReader::finished);
    reader.scan({});
    QVERIFY(finished.wait(10000));

    const auto readings = reader.readings();
    // The silent device was not named and did not answer, so the scan does not know of it and has
    // no reading for it.
    QCOMPARE(readings.size(), 2);
    for (const DeviceReading& reading : readings)
        QVERIFY2(reading.complete, qPrintable(reading.source));
    const auto first = reader.reading("198.18.1.10");
    QVERIFY(first);
    QCOMPARE(shownText(first->record.settings.serverAddr), std::optional<std::string>("collector.example.org-01"));
    QCOMPARE(first->record.cardList->size(), std::size_t(128));
    // Only the lost blocks were asked again, and only of the device that lost them.
    QCOMPARE(unicastRequests(link, "198.18.1.10"), 2);
    QCOMPARE(unicastRequests(link, "198.18.1.10", 64), 1);
    QCOMPARE(unicastRequests(link, "198.18.1.10", 512), 1);
    QCOMPARE(unicastRequests(link, "198.18.1.11"), 0);
    QCOMPARE(unicastRequests(link, "198.18.1.12"), 0);
    QCOMPARE(reader.progress().blocksMissing, 0);
    // The broadcast goes out once for each of the 37 blocks, and the two lost ones are asked for
    // again.
    QCOMPARE(reader.progress().requestsSent, 37 + 2);
}

void DeviceReaderTest::readIgnoresOtherSendersAndGivesUpOnSilence()
{
    EmulatedLink link;
    link.add("198.18.1.10", memoryWith(1, "a"), answering());
    // The lost blocks include the first and the last, where an error in the range of offsets would
    // show.
    for (const quint16 offset : {0, 16, 752})
        link.losesOnce.insert("198.18.1.10", offset);
    link.add("198.18.1.12", memoryWith(3, "c"), silent());
    DeviceReader reader(link, quick());
    QSignalSpy finished(&reader, &DeviceReader::finished);
    // Named devices are asked directly, so the first round already counts as unicast requests.
    reader.read({"198.18.1.10", "198.18.1.12"});
    // A whole block reply, from a host that was not asked.
    link.deliver("198.18.1.99", hexBytes("FE 0A 00 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"));
    QVERIFY(finished.wait(10000));

    QVERIFY(reader.reading("198.18.1.10"));
    QVERIFY(reader.reading("198.18.1.10")->complete);
    QVERIFY(!reader.reading("198.18.1.12"));
    QVERIFY(!reader.reading("198.18.1.99"));
    QCOMPARE(reader.readings().size(), 1);
    // One full round of 37 and one more request for each of the three lost blocks.
    QCOMPARE(unicastRequests(link, "198.18.1.10"), 37 + 3);
    // A device that said nothing is not asked again.
    QCOMPARE(unicastRequests(link, "198.18.1.12"), 37);
    // These are the blocks of the silent device. As it was asked for by name, they count as
    // missing, unlike those of a silent device in a scan.
    QCOMPARE(reader.progress().blocksMissing, 37);
}

void DeviceReaderTest::blocksHeardTwiceCountOnce()
{
    EmulatedLink link;
    const auto device = link.add("198.18.1.10", memoryWith(1, "a"), answering());
    DeviceReader reader(link, quick());
    QSignalSpy finished(&reader, &DeviceReader::finished);
    // Two broadcast addresses that both reach the device.
    reader.scan({"198.18.1.10", "198.18.1.10"});
    QVERIFY(finished.wait(10000));
    const auto reading = reader.reading("198.18.1.10");
    QVERIFY(reading && reading->complete);
    // Card blocks append their numbers, so counting the repeated replies again would give 256.
    QCOMPARE(reading->record.cardList->size(), std::size_t(128));
    // The list starts at offset 256, low byte first. Comparing with the device's own memory shows
    // that its first entry comes from the right place.
    QCOMPARE(reading->record.cardList->front(), readLe32(device->memory().bytes(), 256));
}

void DeviceReaderTest::parallelBoundsTheDevicesReadAtOnce()
{
    EmulatedLink link;
    const QStringList devices{"198.18.1.10", "198.18.1.11", "198.18.1.12"};
    for (const QString& device : devices)
        link.add(device, memoryWith(1, "a"), answering());
    auto options = quick();
    // Five blocks for each of three devices keep the order easy to check: 15 requests in all.
    options.offsets = {0, 16, 48, 64, 80};
    options.parallel = 1;
    DeviceReader reader(link, options);
    QSignalSpy finished(&reader, &DeviceReader::finished);
    reader.read(devices);
    QVERIFY(finished.wait(10000));
    QStringList order;
    for (const auto& s : link.sent)
        order.append(s.destination);
    QCOMPARE(order.size(), 15);
    // With one device at a time, requests 0 to 4 go to the first device, 5 to 9 to the second and
    // 10 to 14 to the third. Reading them side by side would mix the addresses.
    for (int i = 0; i < 15; ++i)
        QCOMPARE(order[i], devices[i / 5]);
    // The reader measures a device by the offsets in its options, so these five blocks are enough
    // although no card block was read.
    for (const QString& device : devices)
        QVERIFY(reader.hasWanted(device));
}

// The tests need an event loop for signals and timers but no display, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(DeviceReaderTest)
#include "tst_device_reader.moc"
