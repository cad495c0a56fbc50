/*
 * Runs the commission command over an emulated link on which two devices hold the same factory
 * address, and checks that nothing is written while both of them answer. The plan comes from a CSV
 * file in a temporary directory, and the link keeps the datagrams sent, so the test can count the
 * writes among them. One device is then silenced, after which the run must finish, give the
 * remaining device its planned address and log it as confirmed.
 */
#include "platform/byte_array_bridge.h"
#include "tests/support/emulated_link.h"

#include "cli/commission_command.h"
#include "cli/exit_status.h"
#include "emulator/emulated_device.h"
#include "emulator/memory_image.h"
#include "protocol/write_block_request.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace korvane;
using namespace korvane::emulator;

namespace {

constexpr auto kFactory = "10.0.0.250";

// A unit fresh from the factory: at the factory address, with a MAC of its own.
ParameterMemory factoryMemory(std::uint8_t last)
{
    const auto interface = std::get<Ipv4Interface>(parseDeviceInterface(kFactory));
    ParameterMemory memory = defaultMemory(interface, 0);
    // The MAC takes the first six bytes of the image. Only its last byte differs between units:
    // factoryMemory(1) is 02:4B:00:00:00:01, the MAC the log line must start with at the end.
    const std::uint8_t mac[] = {0x02, 0x4B, 0, 0, 0, last};
    std::copy(std::begin(mac), std::end(mac), memory.bytes().begin());
    return memory;
}

// Decodes each datagram sent to the address, so the read requests that the command repeats there
// do not count as writes.
qsizetype writesTo(const MemoryLink& link, const QString& address)
{
    return std::count_if(link.sent.begin(), link.sent.end(), [&](const MemoryLink::Sent& s) {
        return s.destination == address && decodeWriteBlockRequest(asBytes(s.bytes)).has_value();
    });
}

} // namespace

class TestCommission : public QObject {
    Q_OBJECT
private slots:
    void twoDevicesAtOnceAreNeverWritten();
};

void TestCommission::twoDevicesAtOnceAreNeverWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile plan(dir.filePath("plan.csv"));
    QVERIFY(plan.open(QIODevice::WriteOnly));
    plan.write("ip,mask,gateway,deviceId\n10.0.0.21,255.255.255.0,10.0.0.1,BOX-21\n");
    plan.close();

    Invocation invocation;
    invocation.command = Command::Commission;
    invocation.file = plan.fileName();
    invocation.at = QString::fromLatin1(kFactory);
    invocation.log = dir.filePath("log.csv");
    invocation.rebootWait = std::chrono::seconds(5);
    invocation.wait = std::chrono::milliseconds(300);
    // Whether this machine routes to 10.0.0.0/24 is not the question here.
    invocation.force = true;

    // Two units at the factory address, answering a few milliseconds late.
    EmulatedLink link;
    DeviceBehaviour behaviour;
    behaviour.timing.delay = std::chrono::milliseconds(2);
    const auto first = link.add(QString::fromLatin1(kFactory), factoryMemory(1), behaviour);
    const auto second = link.add(QString::fromLatin1(kFactory), factoryMemory(2), behaviour);
    CommissionCommand command(invocation, link);
    QCOMPARE(command.prepare(), std::nullopt);
    // Connected before start(), so that a run that ends early is still counted.
    QSignalSpy done(&command, &CommandRun::done);
    command.start();

    // qWait keeps the event loop running, so the late replies and the command's own waits of 300
    // ms go on meanwhile.
    QTest::qWait(3500);
    QCOMPARE(done.count(), 0);
    QCOMPARE(writesTo(link, invocation.at), 0);
    QVERIFY(link.sent.size() >= 3);  // it kept asking

    // The second unit is unplugged: the first is commissioned.
    second->setSilent(true);
    QVERIFY(done.wait(15000));
    QCOMPARE(done.front().front().toInt(), int(kExitDone));
    QCOMPARE(QString::fromStdString(formatIpv4(first->interface().address)), QStringLiteral("10.0.0.21"));
    // A write that the silent unit recorded with some other result is no failure; only an applied
    // one would have changed it.
    const auto& unplugged = second->writes();
    QVERIFY(std::none_of(unplugged.begin(), unplugged.end(),
                         [](const WriteEntry& write) { return write.result == WriteResult::Applied; }));

    QFile log(invocation.log);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // value() gives an empty line past the end, so a log that is too short fails the comparison.
    QCOMPARE(lines.value(0), QByteArray("mac,ip,deviceId,result,time"));
    QVERIFY2(lines.value(1).startsWith("02:4B:00:00:00:01,10.0.0.21,BOX-21,confirmed,"), lines.value(1).constData());
}

QTEST_GUILESS_MAIN(TestCommission)
#include "tst_commission.moc"
