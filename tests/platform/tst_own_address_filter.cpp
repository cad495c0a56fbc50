// The system drops datagrams from the machine's own addresses before they
// reach the socket. Loopback unicast only: 127.0.0.1 and 127.0.0.2 play the
// machine and a device.

#include "platform/own_address_filter.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <vector>

using namespace korvane;

namespace {

constexpr quint32 kMachine = 0x7F000001;  // 127.0.0.1, the sender under test
constexpr quint32 kDevice = 0x7F000002;   // 127.0.0.2, never filtered here

// Addresses of 10.0.0.0/8 that are not kMachine, as many as asked, then the
// given ones.
std::vector<quint32> others(std::size_t count, std::vector<quint32> last = {})
{
    std::vector<quint32> addresses;
    for (std::size_t i = 0; i < count; ++i)
        addresses.push_back(0x0A000001 + quint32(i));
    addresses.insert(addresses.end(), last.begin(), last.end());
    return addresses;
}

} // namespace

class OwnAddressFilterTest : public QObject {
    Q_OBJECT

private slots:
    void dropsOnlyWhatComesFromTheListedAddresses_data()
    {
        QTest::addColumn<std::vector<std::vector<quint32>>>("calls");  // in order; the last one counts
        QTest::addColumn<bool>("filtered");  // what the last call returns
        QTest::addColumn<bool>("machineHeard");

        QTest::addRow("the sender listed") << std::vector<std::vector<quint32>>{{kMachine}} << true << false;
        QTest::addRow("another address listed") << std::vector<std::vector<quint32>>{{0x7F000003}} << true << true;
        QTest::addRow("the sender first of many")
            << std::vector<std::vector<quint32>>{{kMachine, 0x0A000001, 0x0A000002}} << true << false;
        QTest::addRow("the sender last of the most")
            << std::vector<std::vector<quint32>>{others(kMostFilteredAddresses - 1, {kMachine})} << true << false;
        // Too many for one filter: nothing is dropped, and the caller knows
        // it must skip them itself.
        QTest::addRow("one too many")
            << std::vector<std::vector<quint32>>{others(kMostFilteredAddresses, {kMachine})} << false << true;
        QTest::addRow("one too many after a filter")
            << std::vector<std::vector<quint32>>{{kMachine}, others(kMostFilteredAddresses, {kMachine})} << false
            << true;
        // The adapters changed: an address no longer the machine's is let in.
        QTest::addRow("replaced") << std::vector<std::vector<quint32>>{{kMachine}, {0x7F000003}} << true << true;
        QTest::addRow("emptied") << std::vector<std::vector<quint32>>{{kMachine}, {}} << false << true;
    }

    void dropsOnlyWhatComesFromTheListedAddresses()
    {
#if !defined(Q_OS_LINUX)
        QSKIP("the system has no socket filter; the link skips its own datagrams itself");
#endif
        QFETCH(std::vector<std::vector<quint32>>, calls);
        QFETCH(bool, filtered);
        QFETCH(bool, machineHeard);

        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        bool last = false;
        for (const auto& addresses : calls)
            last = dropDatagramsFrom(receiver.socketDescriptor(), addresses);
        QCOMPARE(last, filtered);

        QUdpSocket machine;
        QVERIFY(machine.bind(QHostAddress(kMachine), 0));
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress(kDevice), 0));
        // Loopback delivers (or drops) during the send, so whatever the
        // machine sent is in the queue before the device's datagram.
        QCOMPARE(machine.writeDatagram("machine", QHostAddress::LocalHost, receiver.localPort()), qint64(7));
        QCOMPARE(device.writeDatagram("device", QHostAddress::LocalHost, receiver.localPort()), qint64(6));

        QList<QByteArray> heard;
        while (!heard.contains("device")) {
            QVERIFY(receiver.hasPendingDatagrams() || receiver.waitForReadyRead(5000));
            const QNetworkDatagram datagram = receiver.receiveDatagram();
            QVERIFY(datagram.isValid());
            heard.append(datagram.data());
        }
        const QList<QByteArray> expected = machineHeard ? QList<QByteArray>{"machine", "device"} : QList<QByteArray>{"device"};
        QCOMPARE(heard, expected);
    }
};

QTEST_GUILESS_MAIN(OwnAddressFilterTest)
#include "tst_own_address_filter.moc"
