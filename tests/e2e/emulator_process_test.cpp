// The emulator as a process, over loopback only: it binds 127.x addresses of
// this machine, which Linux routes to lo whatever namespace the test is in.

#include "emulator_process.h"

#include "emulator/ipv4_interface.h"
#include "emulator/memory_image.h"
#include "platform/byte_array_bridge.h"
#include "protocol/block_reply.h"
#include "protocol/command_request.h"
#include "protocol/read_block_request.h"
#include "protocol/write_block_request.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Upper limit in milliseconds for each polling wait. A wait ends as soon as its condition holds,
// so the large value costs time only when a test fails.
constexpr int kWaitMs = 20000;

QByteArray qbytes(std::span<const std::uint8_t> bytes)
{
    return korvane::toByteArray(bytes);
}

} // namespace

// Each test gets an unstarted emulator and a bound asker from init(), starts the emulator with its
// own options, sends encoded requests from the asker, and then checks two views of the result: the
// datagrams that come back and the state the emulator reports about itself.
class EmulatorProcessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void badOptionsStopWithAMessage_data();
    void badOptionsStopWithAMessage();
    void refusesTheMachinesOwnNetwork();
    void bindFailureSaysWhyAndHow();
    void answersReadsFromItsOwnAddress();
    void appliesWritesAndRecordsCommands();
    void survivesMalformedInput();
    void consoleCommands();
    void dumpsToFileOnSignalAndOnExit();
    void startsFromADumpedMemoryImage();
    void devicesSharingAnAddressAnswerEach();

private:
    // With net_ at 127.86.5, address(10) is 127.86.5.10. The tests put the asker on host 1 and
    // devices on hosts from 10 up.
    QString address(int host) const { return QStringLiteral("%1.%2").arg(net_).arg(host); }
    // Host 255 is the broadcast address only because the devices are started with a /24 prefix;
    // another prefix length would need another address here.
    QString broadcast() const { return address(255); }
    bool startEmulator(const QStringList& arguments);
    // Every datagram that reaches the asker within the wait, or until count.
    QList<QNetworkDatagram> receive(int count);

    QString executable_;
    // N is the process id modulo 250, plus 1, so it stays within 1 to 250: process 1234 gives 234
    // + 1 = 235, hence 127.86.235. Two runs whose ids differ by a multiple of 250 get the same
    // network.
    QString net_;  // 127.86.N: a /24 of loopback of this run's own
    std::unique_ptr<EmulatorProcess> emulator_;
    std::unique_ptr<QUdpSocket> asker_;
};

// Runs once before the tests. A failed check here makes Qt Test skip every test function, so none
// of them has to handle a missing executable path.
void EmulatorProcessTest::initTestCase()
{
    executable_ = qEnvironmentVariable("KORVANE_EMULATOR");
    QVERIFY2(!executable_.isEmpty(), "KORVANE_EMULATOR must name the emulator (ctest sets it)");
    // A network of this run's own, so that parallel runs do not share port 8888.
    net_ = QStringLiteral("127.86.%1").arg(QCoreApplication::applicationPid() % 250 + 1);
}

// Runs before each test and each data row, so no device state or unread datagram carries over from
// the one before. The emulator is only created here; the test starts it.
void EmulatorProcessTest::init()
{
    emulator_ = std::make_unique<EmulatorProcess>(executable_);
    asker_ = std::make_unique<QUdpSocket>();
    // The asker uses the same port number as the devices. That works because it binds its own
    // address, host 1, and not the wildcard address, which would compete with the devices for port
    // 8888.
    QVERIFY2(asker_->bind(QHostAddress(address(1)), 8888), qPrintable(asker_->errorString()));
}

// Closing the asker's socket frees host 1, port 8888, which the next init() binds again.
void EmulatorProcessTest::cleanup()
{
    emulator_.reset();
    asker_.reset();
}

// For tests that expect a successful start. The emulator's own error text is printed here because
// QVERIFY on the result would show no more than a false expression. Tests that expect a refusal
// call start() directly.
bool EmulatorProcessTest::startEmulator(const QStringList& arguments)
{
    if (emulator_->start(arguments))
        return true;
    qWarning("%s", qPrintable(emulator_->errorText()));
    return false;
}

// Returns once count datagrams are there or the time is up, so the list can be shorter than asked.
// Datagrams that arrive after the return stay in the socket and turn up in the next call.
QList<QNetworkDatagram> EmulatorProcessTest::receive(int count)
{
    QList<QNetworkDatagram> received;
    // Waiting for as many as expected; fewer is for the caller to judge.
    [[maybe_unused]] const bool all = QTest::qWaitFor(
        [&] {
            // Takes everything pending and does not stop at count, so the list can also be longer
            // than asked. Callers therefore compare the size for equality.
            while (asker_->hasPendingDatagrams())
                received.append(asker_->receiveDatagram());
            return received.size() >= count;
        },
        kWaitMs);
    return received;
}

// Each row is a command line the emulator must refuse, with a fragment its error text must
// contain. The loss of 2 is refused because a probability lies between 0 and 1.
void EmulatorProcessTest::badOptionsStopWithAMessage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addRow("no device") << QStringList{} << "no device given";
    QTest::addRow("unknown option") << QStringList{"--device", "127.86.0.10", "--colour"} << "unknown option '--colour'";
    QTest::addRow("bad loss") << QStringList{"--device", "127.86.0.10", "--loss", "2"} << "--loss: '2' is not a probability";
    QTest::addRow("missing memory image") << QStringList{"--device", "127.86.0.10", "--memory", "127.86.0.10=/nonexistent/m.bin"}
                                          << "cannot open memory image";
}

void EmulatorProcessTest::badOptionsStopWithAMessage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QVERIFY(!emulator_->start(arguments));
    // Exit code 2 stands for unusable options; a failed bind ends with 1, as
    // bindFailureSaysWhyAndHow() checks. A timeout gives an empty optional, which equals neither.
    QCOMPARE(emulator_->waitForExit(10s), std::optional<int>(2));
    const QString error = emulator_->errorText();
    QVERIFY2(error.contains(message), qPrintable(error));
}

void EmulatorProcessTest::refusesTheMachinesOwnNetwork()
{
    // Not loopback: outside a namespace of its own the emulator does not
    // start (inside one it could not bind an address that is not there).
    QVERIFY(!emulator_->start({"--device", "198.18.77.10/24"}));
    // A process that does not end in time yields no exit code. value_or(0) turns that into 0, so a
    // hang fails the check just as a successful exit does.
    QVERIFY(emulator_->waitForExit(10s).value_or(0) != 0);
    QVERIFY2(emulator_->errorText().contains("ip netns add"), qPrintable(emulator_->errorText()));
}

void EmulatorProcessTest::bindFailureSaysWhyAndHow()
{
    QUdpSocket holder;
    // The exclusive bind occupies the device's address and port before the emulator starts, so the
    // emulator's own bind has to fail.
    QVERIFY(holder.bind(QHostAddress(address(10)), 8888, QAbstractSocket::DontShareAddress));
    QVERIFY(!emulator_->start({"--device", address(10) + "/24"}));
    QCOMPARE(emulator_->waitForExit(10s), std::optional<int>(1));
    const QString error = emulator_->errorText();
    QVERIFY2(error.contains("cannot bind " + address(10) + ":8888") && error.contains("ip netns"), qPrintable(error));
}

void EmulatorProcessTest::answersReadsFromItsOwnAddress()
{
    QVERIFY(startEmulator({"--device", address(10) + "/24", "--device", address(11) + "/24"}));
    // This dump is the reference for the replies: their expected bytes are built from the memory
    // each device reports, not from constants in the test.
    const auto state = emulator_->state();
    QVERIFY(state);

    // A broadcast read reaches both devices; each answers from its own address.
    asker_->writeDatagram(qbytes(korvane::encodeReadBlockRequest(16)), QHostAddress(broadcast()), 8888);
    auto replies = receive(2);
    QCOMPARE(replies.size(), 2);
    // The two replies may come in either order, so the senders go into a set. If one device
    // answered twice, the set would hold one address and the comparison at the end would fail.
    QSet<QString> senders;
    for (const auto& reply : replies) {
        const QString sender = reply.senderAddress().toString();
        senders.insert(sender);
        QCOMPARE(reply.senderPort(), 8888);
        QCOMPARE(reply.destinationPort(), 8888);
        const QByteArray memory = state->device(sender)->memory;
        // Bytes 16 to 31 of the device's memory, the 16-byte block the request asked for by its
        // offset.
        const auto block = korvane::asBytes(memory).subspan<16, 16>();
        QCOMPARE(reply.data(), qbytes(korvane::encodeBlockReply(16, block)));
    }
    QCOMPARE(senders, (QSet<QString>{address(10), address(11)}));

    // A unicast read reaches only its device.
    asker_->writeDatagram(qbytes(korvane::encodeReadBlockRequest(752)), QHostAddress(address(11)), 8888);
    // Offset 752 is the last block of the 768-byte memory: 752 + 16 = 768.
    replies = receive(1);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].senderAddress().toString(), address(11));
    // Device 10 still has only its reply to the broadcast. Device 11 has two, the broadcast one at
    // index 0 and the unicast one at index 1.
    const auto after = emulator_->state();
    QCOMPARE(after->device(address(10))->replies.size(), 1);
    QCOMPARE(after->device(address(11))->replies.size(), 2);
    QCOMPARE(after->device(address(11))->replies[1].delivery, QStringLiteral("unicast"));
}

// Sends one unicast write, then three broadcasts, then a unicast reboot, and compares both
// devices' memory and records with what those five datagrams should leave behind.
void EmulatorProcessTest::appliesWritesAndRecordsCommands()
{
    QVERIFY(startEmulator({"--device", address(10) + "/24", "--device", address(11) + "/24"}));
    const auto before = emulator_->state();
    QVERIFY(before);

    // Ten bytes, so the write at 48 covers offsets 48 to 57 and the rest of that block must keep
    // its old content.
    const QByteArray id = "CHANGED-ID";
    asker_->writeDatagram(qbytes(korvane::encodeWriteBlockRequest(48, korvane::asBytes(id))),
                          QHostAddress(address(10)), 8888);
    // The emulator records this request as a write of one byte at offset 8, not as a command.
    asker_->writeDatagram(qbytes(korvane::encodeDhcpOnRequest()), QHostAddress(broadcast()), 8888);
    // A block write sent by broadcast: the devices must record it as broadcast-ignored and leave
    // bytes 16 to 31 alone. The filler 7 would show in the memory comparison if it were applied.
    asker_->writeDatagram(qbytes(korvane::encodeWriteBlockRequest(16, std::vector<std::uint8_t>(16, 7))), QHostAddress(broadcast()), 8888);
    asker_->writeDatagram(qbytes(korvane::encodeCommandRequest(korvane::CommandCode::SetChannel, 15)), QHostAddress(broadcast()), 8888);

    // A rebooting device hears nothing, and the unicast and broadcast
    // sockets are read in no fixed order: the reboot goes out only once
    // the broadcasts have landed, or it could make device 11 miss them.
    std::optional<EmulatorState> state;
    // Device 10 ends up with three writes (its unicast one, DHCP on and the refused block), device
    // 11 with the two broadcast ones. Each has one command so far, the channel.
    QVERIFY(QTest::qWaitFor([&] {
        state = emulator_->state();
        return state && state->device(address(11))->commands.size() == 1 && state->device(address(10))->commands.size() == 1
            && state->device(address(10))->writes.size() == 3
            && state->device(address(11))->writes.size() == 2;
    }, kWaitMs));
    asker_->writeDatagram(qbytes(korvane::encodeCommandRequest(korvane::CommandCode::Reboot)), QHostAddress(address(11)), 8888);

    QVERIFY(QTest::qWaitFor([&] {
        state = emulator_->state();
        return state && state->device(address(11))->commands.size() == 2 && state->device(address(10))->commands.size() == 1;
    }, kWaitMs));

    // The expected memories start from the dump taken before the writes, so a change to any byte
    // other than those set here makes the comparison fail.
    QByteArray expected10 = before->device(address(10))->memory;
    expected10.replace(48, 10, id);
    expected10[8] = 1;
    QByteArray expected11 = before->device(address(11))->memory;
    expected11[8] = 1;
    QCOMPARE(state->device(address(10))->memory.toHex(), expected10.toHex());
    QCOMPARE(state->device(address(11))->memory.toHex(), expected11.toHex());

    // Each write becomes offset/size/delivery/result, so one comparison covers count, order and
    // content: 48/10/unicast/applied is the write of the new id.
    QStringList results10;
    for (const auto& write : state->device(address(10))->writes)
        results10 << QStringLiteral("%1/%2/%3/%4").arg(write.offset).arg(write.size).arg(write.delivery, write.result);
    QCOMPARE(results10, (QStringList{"48/10/unicast/applied", "8/1/broadcast/applied", "16/16/broadcast/broadcast-ignored"}));

    QStringList commands11;
    for (const auto& command : state->device(address(11))->commands)
        commands11 << QStringLiteral("%1/%2/%3").arg(command.code).arg(command.argument).arg(command.delivery);
    QCOMPARE(commands11, (QStringList{"3/15/broadcast", "0/0/unicast"}));
}

// Sends datagrams the device must not act on, checks that each one is counted as ignored, and then
// shows with one valid read that the device still works and has changed nothing.
void EmulatorProcessTest::survivesMalformedInput()
{
    QVERIFY(startEmulator({"--device", address(10) + "/24"}));
    const auto before = emulator_->state();
    QVERIFY(before);

    // Fixed cases from an empty datagram up to 60000 bytes; the random ones are appended after
    // them.
    QList<QByteArray> strangers{
        QByteArray(),
        QByteArray::fromHex("01"),
        QByteArray::fromHex("010A00"),
        QByteArray::fromHex("010A000000"),
        QByteArray::fromHex("010D0600"),
        QByteArray::fromHex("0C00000E"),
        QByteArray::fromHex("FE0A0000"),
        QByteArray(60000, '\xFF'),
    };
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < 200; ++i) {
        // bounded(1, 64) excludes its upper end, so the length is 1 to 63. It is at least 1
        // because the first byte is rewritten below, and the loop fills the whole uninitialized
        // buffer.
        QByteArray bytes(static_cast<qsizetype>(random->bounded(1, 64)), Qt::Uninitialized);
        for (auto& b : bytes)
            b = static_cast<char>(random->bounded(256));
        // Stay off the three kinds of request the device acts on.
        bytes[0] = static_cast<char>(bytes[0] == 1 || bytes[0] == 12 ? 2 : bytes[0]);
        strangers.append(bytes);
    }
    // In batches that the socket buffers can hold, so none is dropped on
    // the way and every one must be counted as ignored.
    std::optional<EmulatorState> state;
    qint64 sent = 0;
    // The 8 fixed and 200 random datagrams make 208, hence 13 batches of 16. Each goes out twice,
    // so a batch adds 32 to the count and the last one brings it to 416.
    for (qsizetype first = 0; first < strangers.size(); first += 16) {
        for (const QByteArray& datagram : strangers.mid(first, 16)) {
            asker_->writeDatagram(datagram, QHostAddress(address(10)), 8888);
            asker_->writeDatagram(datagram, QHostAddress(broadcast()), 8888);
            sent += 2;
        }
        // The count is cumulative since the start, so it is compared with the running total.
        // Waiting for equality before the next batch keeps the socket buffers from filling up.
        QVERIFY2(QTest::qWaitFor([&] {
            state = emulator_->state();
            return state && state->devices[0].ignored == sent;
        }, kWaitMs), qPrintable(QStringLiteral("ignored %1 of %2").arg(state ? state->devices[0].ignored : -1).arg(sent)));
    }
    // Still answering, and nothing else changed.
    asker_->writeDatagram(qbytes(korvane::encodeReadBlockRequest(0)), QHostAddress(address(10)), 8888);
    QCOMPARE(receive(1).size(), 1);
    state = emulator_->state();
    QVERIFY(state);
    QCOMPARE(state->devices[0].memory, before->devices[0].memory);
    QVERIFY(state->devices[0].writes.isEmpty());
    QVERIFY(state->devices[0].commands.isEmpty());
    QCOMPARE(state->devices[0].replies.size(), 1);
    QCOMPARE(emulator_->process().state(), QProcess::Running);
}

// Goes through the commands the emulator takes on standard input. The number after ok is how many
// devices the command applied to: 1 for an address or a MAC, 2 for all.
void EmulatorProcessTest::consoleCommands()
{
    QVERIFY(startEmulator({"--device", address(10) + "/24", "--device", address(11) + "/24"}));
    QCOMPARE(emulator_->command("silence " + address(11)), QStringLiteral("ok 1"));
    QVERIFY(emulator_->command("silence " + address(12)).startsWith("error: no device"));
    QVERIFY(emulator_->command("reboot everything").startsWith("error: unknown command"));

    asker_->writeDatagram(qbytes(korvane::encodeReadBlockRequest(0)), QHostAddress(broadcast()), 8888);
    auto replies = receive(1);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].senderAddress().toString(), address(10));

    QCOMPARE(emulator_->command("answer all"), QStringLiteral("ok 2"));
    // Asks the device that was silenced before; its reply shows that the answer command undid the
    // silence.
    asker_->writeDatagram(qbytes(korvane::encodeReadBlockRequest(0)), QHostAddress(address(11)), 8888);
    replies = receive(1);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].senderAddress().toString(), address(11));

    // Named by MAC; commands for own links refused here; a new MAC in the dump.
    const auto before = emulator_->state();
    QVERIFY(before && before->devices.size() == 2);
    QCOMPARE(emulator_->command("silence " + before->devices[1].mac), QStringLiteral("ok 1"));
    // The lower-case form must find the same device, so MAC addresses are matched without regard
    // to case.
    QCOMPARE(emulator_->command("answer " + before->devices[1].mac.toLower()), QStringLiteral("ok 1"));
    QCOMPARE(emulator_->command("announce all"), QStringLiteral("error: announce needs --own-link"));
    QCOMPARE(emulator_->command("move " + address(10) + " " + address(20)), QStringLiteral("error: move needs --own-link"));
    QVERIFY(emulator_->command("mac all 02:4B:00:00:00:09").startsWith("error: all names 2 devices"));
    QCOMPARE(emulator_->command("mac " + address(10) + " 02:4B:00:00:00:09"), QStringLiteral("ok 1"));
    QCOMPARE(emulator_->command("never-pause all"), QStringLiteral("ok 2"));
    QCOMPARE(emulator_->command("power-cycle " + address(11)), QStringLiteral("ok 1"));
    QVERIFY(emulator_->command("after all 1 silence all").startsWith("error: after needs one device"));
    // Arms a silence that takes effect after two more requests. The loop below sends those two,
    // which are still answered; the read after them must find the device silent.
    QCOMPARE(emulator_->command("after " + address(10) + " 2 silence " + address(10)), QStringLiteral("ok 1"));
    for (int i = 0; i < 2; ++i)
        asker_->writeDatagram(qbytes(korvane::encodeReadBlockRequest(0)), QHostAddress(address(10)), 8888);
    QCOMPARE(receive(2).size(), 2);
    asker_->writeDatagram(qbytes(korvane::encodeReadBlockRequest(0)), QHostAddress(address(10)), 8888);
    QVERIFY(QTest::qWaitFor([&] { const auto s = emulator_->state(); return s && s->devices[0].silent; }, kWaitMs));
    const auto after = emulator_->state();
    QVERIFY(after);
    QCOMPARE(after->devices[0].mac, QStringLiteral("02:4B:00:00:00:09"));
    QVERIFY(after->devices[0].link.isEmpty());

    QCOMPARE(emulator_->command("quit"), QStringLiteral("ok"));
    QCOMPARE(emulator_->waitForExit(10s), std::optional<int>(0));
}

void EmulatorProcessTest::dumpsToFileOnSignalAndOnExit()
{
    QTemporaryDir directory;
    const QString path = directory.filePath("devices.json");
    QVERIFY(startEmulator({"--device", address(10) + "/24", "--dump", path}));

    // Gives nothing when the file cannot be opened or does not parse as a dump. That lets the test
    // poll it while the emulator is still handling the signal and writing.
    const auto readDump = [&]() -> std::optional<EmulatorState> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return parseEmulatorDump(file.readAll());
    };

    ::kill(static_cast<pid_t>(emulator_->processId()), SIGUSR1);
    QVERIFY(QTest::qWaitFor([&] { return readDump().has_value(); }, kWaitMs));
    QCOMPARE(readDump()->devices.size(), 1);
    QVERIFY(readDump()->devices[0].commands.isEmpty());

    asker_->writeDatagram(qbytes(korvane::encodeCommandRequest(korvane::CommandCode::Reboot)), QHostAddress(address(10)), 8888);
    // The reboot has to be on record before the process is told to end; otherwise SIGTERM could
    // overtake the datagram and the last dump would lack it.
    QVERIFY(QTest::qWaitFor([&] { return emulator_->state()->devices[0].commands.size() == 1; }, kWaitMs));
    ::kill(static_cast<pid_t>(emulator_->processId()), SIGTERM);
    QCOMPARE(emulator_->waitForExit(10s), std::optional<int>(0));
    // The first dump had no commands, so the one command found now proves that the file was
    // written again on exit.
    const auto final = readDump();
    QVERIFY(final);
    QCOMPARE(final->devices[0].commands.size(), 1);
}

void EmulatorProcessTest::startsFromADumpedMemoryImage()
{
    QVERIFY(startEmulator({"--device", address(10) + "/24"}));
    QByteArray memory = emulator_->state()->devices[0].memory;
    // The first run has to end before the second one starts, since both bind host 10 on port 8888.
    emulator_->stop();
    memory[3] = 0x77;  // not the default any more

    QTemporaryDir directory;
    QFile hex(directory.filePath("memory.hex"));
    QVERIFY(hex.open(QIODevice::WriteOnly));
    // The same memory is written once as hex text, 1536 digits and a line break, and once as 768
    // raw bytes. Both go to the same --memory option, so the emulator must tell the formats apart
    // by itself.
    hex.write(memory.toHex().toUpper() + "\n");
    hex.close();
    QFile raw(directory.filePath("memory.bin"));
    QVERIFY(raw.open(QIODevice::WriteOnly));
    raw.write(memory);
    raw.close();

    QVERIFY(startEmulator({"--device", address(10) + "/24", "--device", address(11) + "/24", "--memory", address(10) + "=" + hex.fileName(),
                           "--memory", address(11) + "=" + raw.fileName()}));
    const auto state = emulator_->state();
    QVERIFY(state);
    QCOMPARE(state->devices[0].memory.toHex(), memory.toHex());
    QCOMPARE(state->devices[1].memory.toHex(), memory.toHex());
}

void EmulatorProcessTest::devicesSharingAnAddressAnswerEach()
{
    QTemporaryDir directory;
    // An image of zeros apart from three bytes, which make the first six bytes the MAC
    // 02:00:10:00:00:0A. The devices behind the shared address derive theirs from it.
    QByteArray memory(768, '\0');
    memory[0] = 0x02;
    memory[2] = 0x10;
    memory[5] = 0x0A;
    QFile image(directory.filePath("memory.bin"));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write(memory);
    image.close();
    // The value 2 adds two devices to the one already at host 10, so three share it. With host 11
    // there are four in all.
    QVERIFY(startEmulator({"--device", address(10) + "/24", "--shared", address(10) + "=2", "--device", address(11) + "/24",
                           "--memory", address(10) + "=" + image.fileName()}));
    const auto state = emulator_->state();
    QVERIFY(state);
    QCOMPARE(state->devices.size(), 4);
    QStringList macs;
    for (const auto& device : state->devices.first(3))
        macs << device.address + " " + device.memory.first(6).toHex(':').toUpper();
    // Each device behind the address has the image with a MAC of its own.
    QCOMPARE(macs, (QStringList{address(10) + " 02:00:10:00:00:0A", address(10) + " 02:00:11:00:00:0A",
                                address(10) + " 02:00:12:00:00:0A"}));
    QCOMPARE(state->devices[3].address, address(11));

    // Whatever reaches the address reaches all three, and each answers from it.
    for (const QString& destination : {broadcast(), address(10)}) {
        asker_->writeDatagram(qbytes(korvane::encodeReadBlockRequest(0)), QHostAddress(destination), 8888);
        // A broadcast also reaches host 11, which makes four replies; a datagram to host 10 gets
        // three.
        const auto replies = receive(destination == broadcast() ? 4 : 3);
        QCOMPARE(replies.size(), destination == broadcast() ? 4 : 3);
        // Block 0 begins at byte 4 of the reply and starts with the MAC. Three different values in
        // the set show that three devices answered, not one device three times.
        QSet<QByteArray> fromShared;
        for (const auto& reply : replies)
            if (reply.senderAddress().toString() == address(10))
                fromShared.insert(reply.data().mid(4, 6).toHex());
        QCOMPARE(fromShared, (QSet<QByteArray>{"02001000000a", "02001100000a", "02001200000a"}));
    }
}

// Sockets, timers and child processes need an event loop but no display, so the variant without a
// GUI application is enough.
QTEST_GUILESS_MAIN(EmulatorProcessTest)
#include "emulator_process_test.moc"
