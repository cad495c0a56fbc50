/*
 * Runs the commission command against emulated units held in memory and checks the outcome from
 * several sides: the datagrams sent, the units, the exit status, the run's log and the change log.
 * Each test writes a plan of one row, puts units at the factory address, has the command prepare,
 * attaches a spy to its done signal and only then starts it. From there the Qt event loop drives
 * the run, so a test can silence a unit, add one or interrupt while it waits.
 */
#include "platform/byte_array_bridge.h"
#include "tests/support/emulated_link.h"

#include "cli/commission_command.h"
#include "cli/exit_status.h"
#include "emulator/emulated_device.h"
#include "emulator/memory_image.h"
#include "platform/change_log.h"
#include "protocol/command_request.h"
#include "protocol/write_block_request.h"

#include <QFile>
#include <QJsonObject>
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
    const std::uint8_t mac[] = {0x02, 0x4B, 0, 0, 0, last};
    // The first six bytes of the memory are the MAC, so last alone tells units apart: 1 shows up
    // in the log as 02:4B:00:00:00:01.
    std::copy(std::begin(mac), std::end(mac), memory.bytes().begin());
    return memory;
}

// The plan of one row, the invocation that commissions it from kFactory.
Invocation oneRow(const QTemporaryDir& dir)
{
    QFile plan(dir.filePath("plan.csv"));
    plan.open(QIODevice::WriteOnly);
    plan.write("ip,mask,gateway,deviceId\n10.0.0.21,255.255.255.0,10.0.0.1,BOX-21\n");
    plan.close();
    Invocation invocation;
    invocation.command = Command::Commission;
    invocation.file = plan.fileName();
    invocation.at = QString::fromLatin1(kFactory);
    invocation.log = dir.filePath("log.csv");
    invocation.reboot.wait = std::chrono::seconds(5);
    invocation.wait = std::chrono::milliseconds(300);
    invocation.force = true;
    return invocation;
}

// A log that cannot be opened reads as one empty row, and value() gives an empty row past the end,
// so a missing row fails the comparison instead of crashing the test.
QList<QByteArray> logRows(const QString& path)
{
    QFile log(path);
    log.open(QIODevice::ReadOnly);
    return log.readAll().split('\n');
}

qsizetype rebootsTo(const MemoryLink& link, const QString& address)
{
    const QByteArray reboot = toByteArray(encodeCommandRequest(CommandCode::Reboot));
    return std::count_if(link.sent.begin(), link.sent.end(),
                         [&](const MemoryLink::Sent& s) { return s.destination == address && s.bytes == reboot; });
}

// Counts by decoding, not by comparing bytes as for the reboot, so a write of any block counts,
// and so does a repeat of one.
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
    void initTestCase();
    void twoDevicesAtOnceAreNeverWritten();
    void anotherUnitDuringTheWriteStopsIt();
    void interruptFinishesTheWriteUnderWay();

private:
    QTemporaryDir state_;
};

void TestCommission::initTestCase()
{
    // The change log of these runs goes here, not into the user's.
    QVERIFY(state_.isValid());
    // Set here because Qt Test runs initTestCase before the other slots.
    qputenv("XDG_STATE_HOME", state_.path().toUtf8());
}

void TestCommission::twoDevicesAtOnceAreNeverWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Invocation invocation = oneRow(dir);

    // Two units at the factory address, answering a few milliseconds late.
    EmulatedLink link;
    DeviceBehaviour behaviour;
    behaviour.timing.delay = std::chrono::milliseconds(2);
    const auto first = link.add(QString::fromLatin1(kFactory), factoryMemory(1), behaviour);
    const auto second = link.add(QString::fromLatin1(kFactory), factoryMemory(2), behaviour);
    CommissionCommand command(invocation, link);
    QCOMPARE(command.prepare(), std::nullopt);
    QSignalSpy done(&command, &CommandRun::done);
    command.start();

    // With two MACs at one address a write could reach both units, so the command must neither
    // finish nor write in these 3.5 seconds.
    QTest::qWait(3500);
    QCOMPARE(done.count(), 0);
    QCOMPARE(writesTo(link, invocation.at), 0);
    QVERIFY(link.sent.size() >= 3);  // it kept asking

    // The second unit is unplugged: the first is commissioned.
    second->setSilent(true);
    QVERIFY(done.wait(15000));
    QCOMPARE(done.front().front().toInt(), int(kExitDone));
    // The unit itself has to be on the new address, which takes the reboot as well as the write;
    // in the interrupted run the address is only stored.
    QCOMPARE(QString::fromStdString(formatIpv4(first->interface().address)), QStringLiteral("10.0.0.21"));
    const auto& unplugged = second->writes();
    // Writes recorded by the silent unit are fine as long as none was applied; an empty list
    // passes too.
    QVERIFY(std::none_of(unplugged.begin(), unplugged.end(),
                         [](const WriteEntry& write) { return write.result == WriteResult::Applied; }));

    QFile log(invocation.log);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QCOMPARE(lines.value(0), QByteArray("mac,ip,deviceId,result,time"));
    QVERIFY2(lines.value(1).startsWith("02:4B:00:00:00:01,10.0.0.21,BOX-21,confirmed,"), lines.value(1).constData());
}

void TestCommission::anotherUnitDuringTheWriteStopsIt()
{
    QTemporaryDir dir;
    const Invocation invocation = oneRow(dir);
    EmulatedLink link;
    DeviceBehaviour behaviour;
    behaviour.timing.delay = std::chrono::milliseconds(2);
    link.add(invocation.at, factoryMemory(1), behaviour);
    CommissionCommand command(invocation, link);
    QCOMPARE(command.prepare(), std::nullopt);
    QSignalSpy done(&command, &CommandRun::done);
    command.start();

    // A second unit is plugged in while the first one is written.
    QTRY_VERIFY_WITH_TIMEOUT(writesTo(link, invocation.at) > 0, 5000);
    // At least one write is out by now, so the run is past the point where the first test holds
    // it, and the conflict turns up during the write.
    link.add(invocation.at, factoryMemory(2), behaviour);
    QVERIFY(done.wait(10000));
    QCOMPARE(done.front().front().toInt(), int(kExitUnconfirmed));
    // A reboot would go to the shared address too, so none may follow once a second unit is there.
    QCOMPARE(rebootsTo(link, invocation.at), 0);
    const auto rows = logRows(invocation.log);
    QVERIFY2(rows.value(1).startsWith("02:4B:00:00:00:01,10.0.0.21,BOX-21,conflict:02:4B:00:00:00:02,"), rows.value(1).constData());
    // The tests share one change log, so the entry of this run is the last one.
    const QList<QJsonObject> changes = ChangeLog::readAll(ChangeLog::defaultPath());
    QVERIFY(!changes.isEmpty());
    QCOMPARE(changes.last().value("mac").toString(), QStringLiteral("02:4B:00:00:00:01"));
    QCOMPARE(changes.last().value("verdict").toString(), QStringLiteral("unconfirmed"));
    QVERIFY2(changes.last().value("message").toString().contains("02:4B:00:00:00:02"),
             qPrintable(changes.last().value("message").toString()));
}

void TestCommission::interruptFinishesTheWriteUnderWay()
{
    QTemporaryDir dir;
    const Invocation invocation = oneRow(dir);
    EmulatedLink link;
    const auto unit = link.add(invocation.at, factoryMemory(3));
    CommissionCommand command(invocation, link);
    QCOMPARE(command.prepare(), std::nullopt);
    QSignalSpy done(&command, &CommandRun::done);
    command.start();

    QTRY_VERIFY_WITH_TIMEOUT(writesTo(link, invocation.at) > 0, 5000);
    // Interrupting only after a first write puts the stop among the five writes that make up the
    // whole change.
    command.interrupt();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.front().front().toInt(), int(kExitInterrupted));
    // Every area written and verified, and no reboot after the Ctrl-C.
    QCOMPARE(writesTo(link, invocation.at), 5);
    QCOMPARE(rebootsTo(link, invocation.at), 0);
    QCOMPARE(QString::fromStdString(formatIpv4(unit->addressAfterBoot()->address)), QStringLiteral("10.0.0.21"));
    const auto rows = logRows(invocation.log);
    QVERIFY2(rows.value(1).startsWith("02:4B:00:00:00:03,10.0.0.250,BOX-21,written-not-rebooted,"), rows.value(1).constData());
    const QList<QJsonObject> changes = ChangeLog::readAll(ChangeLog::defaultPath());
    QVERIFY(!changes.isEmpty());
    QCOMPARE(changes.last().value("mac").toString(), QStringLiteral("02:4B:00:00:00:03"));
    // The verdict is about the write, which was verified, so it is confirmed although the exit
    // status says interrupted.
    QCOMPARE(changes.last().value("verdict").toString(), QStringLiteral("confirmed"));
}

QTEST_GUILESS_MAIN(TestCommission)
#include "tst_commission.moc"
