#include "platform/byte_array_bridge.h"
#include "tests/support/memory_link.h"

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

#include <vector>

using namespace korvane;
using namespace korvane::emulator;

namespace {

constexpr auto kFactory = "10.0.0.250";

// Emulated devices behind a memory link: each answers at its present
// address, a broadcast reaches all, and a reboot takes one away for a short
// boot and brings it back where its memory says.
class DevicesLink : public MemoryLink {
public:
    std::vector<EmulatedDevice> devices;

    void send(const QString& address, const QByteArray& datagram) override
    {
        MemoryLink::send(address, datagram);
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (QString::fromStdString(formatIpv4(devices[i].interface().address)) == address)
                deliver(i, datagram, Delivery::Unicast);
    }
    void broadcast(const QByteArray& datagram) override
    {
        MemoryLink::broadcast(datagram);
        for (std::size_t i = 0; i < devices.size(); ++i)
            deliver(i, datagram, Delivery::Broadcast);
    }

    qsizetype writesTo(const QString& address) const
    {
        return std::count_if(sent.begin(), sent.end(), [&](const Sent& s) {
            return s.destination == address && decodeWriteBlockRequest(asBytes(s.bytes)).has_value();
        });
    }

private:
    void deliver(std::size_t i, const QByteArray& datagram, Delivery delivery)
    {
        const auto reply = devices[i].receive(asBytes(datagram), delivery);
        if (devices[i].takeRebootRequest()) {
            devices[i].startBoot();
            QTimer::singleShot(100, this, [this, i] { devices[i].finishBoot(devices[i].addressAfterBoot()); });
        }
        if (!reply)
            return;
        const QString source = QString::fromStdString(formatIpv4(devices[i].interface().address));
        const QByteArray bytes = toByteArray(reply->datagram);
        QTimer::singleShot(2, this, [this, source, bytes] { MemoryLink::deliver(source, bytes); });
    }
};

EmulatedDevice factoryDevice(std::uint8_t last)
{
    const auto interface = std::get<Ipv4Interface>(parseDeviceInterface(kFactory));
    ParameterMemory memory = defaultMemory(interface, 0);
    const std::uint8_t mac[] = {0x02, 0x4B, 0, 0, 0, last};
    std::copy(std::begin(mac), std::end(mac), memory.bytes().begin());
    return EmulatedDevice(interface, memory, {}, 1);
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

    DevicesLink link;
    link.devices.push_back(factoryDevice(1));
    link.devices.push_back(factoryDevice(2));
    CommissionCommand command(invocation, link);
    QCOMPARE(command.prepare(), std::nullopt);
    QSignalSpy done(&command, &CommandRun::done);
    command.start();

    QTest::qWait(3500);
    QCOMPARE(done.count(), 0);
    QCOMPARE(link.writesTo(invocation.at), 0);
    QVERIFY(link.sent.size() >= 3);  // it kept asking

    // The second unit is unplugged: the first is commissioned.
    link.devices[1].setSilent(true);
    QVERIFY(done.wait(15000));
    QCOMPARE(done.front().front().toInt(), int(kExitDone));
    QCOMPARE(QString::fromStdString(formatIpv4(link.devices[0].interface().address)), QStringLiteral("10.0.0.21"));
    const auto& unplugged = link.devices[1].writes();
    QVERIFY(std::none_of(unplugged.begin(), unplugged.end(),
                         [](const WriteEntry& write) { return write.result == WriteResult::Applied; }));

    QFile log(invocation.log);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QCOMPARE(lines.value(0), QByteArray("mac,ip,deviceId,result,time"));
    QVERIFY2(lines.value(1).startsWith("02:4B:00:00:00:01,10.0.0.21,BOX-21,confirmed,"), lines.value(1).constData());
}

QTEST_GUILESS_MAIN(TestCommission)
#include "tst_commission.moc"
