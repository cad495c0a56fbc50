// The UDP link: exclusive use of the port, which datagrams count as the
// machine's own, and where a broadcast goes. Real sockets here use loopback
// unicast only; the adapters are made up for the broadcast rules.

#include "platform/byte_array_bridge.h"
#include "platform/local_interface.h"
#include "platform/udp_link.h"

#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

using Interfaces = QList<LocalInterface>;
using Addresses = QList<QHostAddress>;

LocalInterface adapter(bool up, bool running, bool loopback, bool canBroadcast,
                       QList<std::pair<const char*, const char*>> entries)
{
    LocalInterface result{up, running, loopback, canBroadcast, {}};
    for (const auto& [address, broadcast] : entries)
        result.entries.append({QHostAddress(QString::fromLatin1(address)),
                               broadcast ? QHostAddress(QString::fromLatin1(broadcast)) : QHostAddress(), QHostAddress()});
    return result;
}

LocalInterface ethernet(const char* address, const char* broadcast)
{
    return adapter(true, true, false, true, {{address, broadcast}});
}

LocalInterface loopbackAdapter()
{
    return adapter(true, true, true, false, {{"127.0.0.1", nullptr}, {"::1", nullptr}});
}

// A port on 127.0.0.1, held by a probe socket until the test lets it go
// right before binding it, so no other program can take it in between.
class ReservedPort {
public:
    ReservedPort()
    {
        if (!probe_.bind(QHostAddress::LocalHost, 0))
            qFatal("no free UDP port on 127.0.0.1: %s", qPrintable(probe_.errorString()));
        port_ = probe_.localPort();
    }
    quint16 port() const { return port_; }
    void release() { probe_.close(); }

private:
    QUdpSocket probe_;
    quint16 port_ = 0;
};

UdpLink::Options loopbackOptions(quint16 port, Interfaces interfaces)
{
    UdpLink::Options options;
    options.bindAddress = QHostAddress::LocalHost;
    options.port = port;
    options.interfaces = [interfaces] { return interfaces; };
    return options;
}

// A link on a free port of 127.0.0.1, whose own address that is, and a device
// at 127.0.0.2 sending to it. The link binds once its listeners are connected.
struct LinkAndDevice {
    ReservedPort reserved;
    UdpLink link{loopbackOptions(reserved.port(), {loopbackAdapter()})};
    QUdpSocket device;

    void bind()
    {
        reserved.release();
        link.bind();
        if (!device.bind(QHostAddress("127.0.0.2"), 0))
            qFatal("no UDP port on 127.0.0.2: %s", qPrintable(device.errorString()));
    }
    void deviceSends(const QByteArray& datagram) { device.writeDatagram(datagram, QHostAddress::LocalHost, link.port()); }
};

// Appends the bytes of every datagram the link hands on to into, in order.
void collectBytes(UdpLink& link, QList<QByteArray>& into)
{
    QObject::connect(&link, &DeviceLink::datagramsReceived, &link, [&into](const DatagramBatch& batch) {
        for (const IncomingDatagram& datagram : batch.datagrams())
            into.append(toByteArray(datagram.bytes));
    });
}

} // namespace

class UdpLinkTest : public QObject {
    Q_OBJECT

    // Datagrams are taken on the thread the link lives on, or on a receiving
    // thread of the link's own where the platform has one.
    static void receivingThreadRows()
    {
        QTest::addColumn<bool>("thread");
        QTest::addRow("on the link's thread") << false;
        QTest::addRow("on a receiving thread") << true;
    }

private slots:
    void broadcastAddresses_data()
    {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<Addresses>("expected");

        QTest::addRow("wired and wireless both")
            << Interfaces{loopbackAdapter(), ethernet("192.168.36.20", "192.168.36.255"),
                          ethernet("10.1.0.7", "10.1.255.255")}
            << Addresses{QHostAddress("192.168.36.255"), QHostAddress("10.1.255.255")};
        QTest::addRow("loopback only") << Interfaces{loopbackAdapter()} << Addresses{};
        QTest::addRow("down adapter skipped")
            << Interfaces{adapter(false, false, false, true, {{"10.0.0.2", "10.0.0.255"}}),
                          ethernet("192.168.1.2", "192.168.1.255")}
            << Addresses{QHostAddress("192.168.1.255")};
        QTest::addRow("up but not running (cable out) skipped")
            << Interfaces{adapter(true, false, false, true, {{"10.0.0.2", "10.0.0.255"}})} << Addresses{};
        QTest::addRow("point-to-point without broadcast skipped")
            << Interfaces{adapter(true, true, false, false, {{"10.8.0.2", nullptr}})} << Addresses{};
        QTest::addRow("IPv6 entries skipped, two networks on one adapter")
            << Interfaces{adapter(true, true, false, true,
                                  {{"fe80::1", nullptr}, {"192.168.1.2", "192.168.1.255"}, {"172.16.0.2", "172.16.255.255"}})}
            << Addresses{QHostAddress("192.168.1.255"), QHostAddress("172.16.255.255")};
        QTest::addRow("the same network twice is sent to once")
            << Interfaces{ethernet("192.168.1.2", "192.168.1.255"), ethernet("192.168.1.3", "192.168.1.255")}
            << Addresses{QHostAddress("192.168.1.255")};
    }

    void broadcastAddresses()
    {
        QFETCH(Interfaces, interfaces);
        QFETCH(Addresses, expected);
        QCOMPARE(korvane::broadcastAddresses(interfaces), expected);
    }

    void ownAddresses_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("own");

        QTest::addRow("wired address") << "192.168.36.20" << true;
        QTest::addRow("wireless address") << "10.1.0.7" << true;
        QTest::addRow("address of a down adapter") << "172.20.0.1" << true;
        QTest::addRow("loopback") << "127.0.0.1" << true;
        QTest::addRow("IPv4-mapped own address") << "::ffff:192.168.36.20" << true;
        QTest::addRow("a device") << "192.168.36.105" << false;
        QTest::addRow("the broadcast address") << "192.168.36.255" << false;
        QTest::addRow("IPv4-mapped device") << "::ffff:192.168.36.105" << false;
        QTest::addRow("IPv6 link-local") << "fe80::1" << false;
    }

    void ownAddresses()
    {
        QFETCH(QString, source);
        QFETCH(bool, own);
        const Interfaces machine{loopbackAdapter(), ethernet("192.168.36.20", "192.168.36.255"),
                                 ethernet("10.1.0.7", "10.1.255.255"),
                                 adapter(false, false, false, true, {{"172.20.0.1", "172.20.255.255"}})};
        QCOMPARE(isOwnAddress(korvane::ownAddresses(machine), QHostAddress(source)), own);
    }

    void theSystemListHasTheLoopbackAddress()
    {
        QVERIFY(korvane::ownAddresses(systemInterfaces()).contains(QHostAddress(QHostAddress::LocalHost)));
    }

    void aSecondLinkCannotBindTheSamePort()
    {
        ReservedPort reserved;
        const quint16 port = reserved.port();
        UdpLink first(loopbackOptions(port, {}));
        QSignalSpy firstFailed(&first, &DeviceLink::bindFailed);
        reserved.release();
        first.bind();
        QVERIFY(first.isBound());
        QCOMPARE(firstFailed.size(), 0);

        UdpLink second(loopbackOptions(port, {}));
        QSignalSpy secondFailed(&second, &DeviceLink::bindFailed);
        second.bind();
        QVERIFY(!second.isBound());
        QCOMPARE(secondFailed.size(), 1);
        QVERIFY(!secondFailed.first().first().toString().isEmpty());
    }

    void aSecondBindChangesNothing()
    {
        ReservedPort reserved;
        UdpLink link(loopbackOptions(reserved.port(), {}));
        QSignalSpy failed(&link, &DeviceLink::bindFailed);
        reserved.release();
        link.bind();
        link.bind();
        QVERIFY(link.isBound());
        QCOMPARE(failed.size(), 0);
    }

    // A send on a link nobody bound yet leaves from the device port, which
    // is then open for the replies; the system would otherwise pick a port.
    void aLinkAskedToSendBeforeItIsBoundBindsFirst_data()
    {
        QTest::addColumn<bool>("broadcast");
        QTest::newRow("to one address") << false;
        QTest::newRow("broadcast") << true;
    }

    void aLinkAskedToSendBeforeItIsBoundBindsFirst()
    {
        QFETCH(bool, broadcast);
        ReservedPort reserved;
        const quint16 port = reserved.port();
        // The "network" broadcasts to the device's address.
        UdpLink link(loopbackOptions(port, {ethernet("127.0.0.1", "127.0.0.2")}));
        QSignalSpy failed(&link, &DeviceLink::bindFailed);
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress("127.0.0.2"), port));
        reserved.release();
        QVERIFY(!link.isBound());
        if (broadcast)
            link.broadcast("hello");
        else
            link.send(QStringLiteral("127.0.0.2"), "hello");
        QVERIFY(link.isBound());
        QCOMPARE(failed.size(), 0);
        QTRY_VERIFY(device.hasPendingDatagrams());
        const QNetworkDatagram datagram = device.receiveDatagram();
        QCOMPARE(datagram.data(), QByteArray("hello"));
        QCOMPARE(datagram.senderPort(), int(port));
    }

    void aSharingProgramOnThePortKeepsTheLinkOut()
    {
        ReservedPort reserved;
        const quint16 port = reserved.port();
        QUdpSocket other;
        reserved.release();
        QVERIFY(other.bind(QHostAddress::LocalHost, port,
                           QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        UdpLink link(loopbackOptions(port, {}));
        QSignalSpy failed(&link, &DeviceLink::bindFailed);
        link.bind();
        QCOMPARE(failed.size(), 1);
        QVERIFY(!link.isBound());
    }

    void aBoundLinkKeepsSharingProgramsOut()
    {
        ReservedPort reserved;
        const quint16 port = reserved.port();
        UdpLink link(loopbackOptions(port, {}));
        reserved.release();
        link.bind();
        QVERIFY(link.isBound());
        QUdpSocket other;
        QVERIFY(!other.bind(QHostAddress::LocalHost, port,
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    }

    void oneSignalPerDatagramAndOwnDatagramsDropped_data() { receivingThreadRows(); }

    void oneSignalPerDatagramAndOwnDatagramsDropped()
    {
        QFETCH(bool, thread);
        ReservedPort reserved;
        const quint16 port = reserved.port();
        // The machine's own address here is 127.0.0.1; the "device" is 127.0.0.2.
        UdpLink::Options options = loopbackOptions(port, {loopbackAdapter()});
        options.receiveThread = thread;
        UdpLink link(options);
        QSignalSpy received(&link, &DeviceLink::datagramReceived);
        // What the batches carried, in order, and the sender texts' storage.
        QList<QByteArray> batched;
        int emptyBatches = 0;
        QSet<const QChar*> sourceTexts;
        connect(&link, &DeviceLink::datagramsReceived, this, [&](const DatagramBatch& batch) {
            emptyBatches += batch.empty() ? 1 : 0;
            for (std::size_t i = 0; i < batch.size(); ++i) {
                const IncomingDatagram& datagram = batch.datagrams()[i];
                QCOMPARE(QString::fromStdString(std::string(datagram.source)), batch.source(i));
                // Made once with the text, so the list need not hash it again.
                QCOMPARE(datagram.sourceHash, std::optional(DeviceList::hashOf(datagram.source)));
                sourceTexts.insert(batch.source(i).constData());
                batched.append(toByteArray(batch.datagrams()[i].bytes));
            }
        });
        reserved.release();
        link.bind();
        QVERIFY(link.isBound());

        QUdpSocket own;
        QVERIFY(own.bind(QHostAddress::LocalHost, 0));
        own.writeDatagram("own", QHostAddress::LocalHost, port);

        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress("127.0.0.2"), 0));
        const int burst = 400;
        for (int i = 0; i < burst; ++i) {
            QByteArray reply(20, '\0');
            reply[0] = char(0xFE);
            reply[4] = char(i & 0xFF);
            reply[5] = char(i >> 8);
            QCOMPARE(device.writeDatagram(reply, QHostAddress::LocalHost, port), qint64(20));
        }

        QTRY_COMPARE(received.size(), burst);
        for (int i = 0; i < burst; ++i) {
            QCOMPARE(received[i][0].toString(), QStringLiteral("127.0.0.2"));
            const QByteArray bytes = received[i][1].toByteArray();
            QCOMPARE(bytes.size(), 20);
            QCOMPARE((quint8(bytes[4]) | (quint8(bytes[5]) << 8)), i);
            QCOMPARE(batched[i], bytes);
        }
        QCOMPARE(batched.size(), burst);
        QCOMPARE(emptyBatches, 0);
        // The sender's text was made once and shared by all its datagrams.
        QCOMPARE(sourceTexts.size(), 1);
    }

    void aReceivingThreadThatCannotRunLeavesQtReading_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addRow("no eventfd") << int(ReceivingThread::Fault::NoWakeDescriptor);
        QTest::addRow("poll fails") << int(ReceivingThread::Fault::PollFails);
    }

    void aReceivingThreadThatCannotRunLeavesQtReading()
    {
        QFETCH(int, fault);
        ReservedPort reserved;
        const quint16 port = reserved.port();
        UdpLink::Options options = loopbackOptions(port, {loopbackAdapter()});
        options.receiveThread = true;
        options.receiveThreadFault = ReceivingThread::Fault(fault);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("receiving thread does not run .*reading on the link's thread")));
        {
            UdpLink link(options);
            QSignalSpy received(&link, &DeviceLink::datagramReceived);
            reserved.release();
            link.bind();
            QVERIFY(link.isBound());
            QUdpSocket device;
            QVERIFY(device.bind(QHostAddress("127.0.0.2"), 0));
            for (int i = 0; i < 3; ++i)
                QCOMPARE(device.writeDatagram(QByteArray(20, char(i)), QHostAddress::LocalHost, port), qint64(20));
            QTRY_COMPARE(received.size(), 3);
            // Later datagrams still come, with no second warning.
            QCOMPARE(device.writeDatagram(QByteArray(20, 'x'), QHostAddress::LocalHost, port), qint64(20));
            QTRY_COMPARE(received.size(), 4);
        }
        // Leaving the block destroyed the link: reaching here means it did not hang.
    }

    void broadcastGoesToEveryNetwork()
    {
        ReservedPort reserved;
        const quint16 port = reserved.port();
        // Made-up adapters whose "broadcast addresses" are loopback addresses,
        // so the sends stay on this machine.
        const Interfaces interfaces{loopbackAdapter(), ethernet("198.18.0.1", "127.0.0.2"),
                                    ethernet("198.19.0.1", "127.0.0.3"),
                                    adapter(false, false, false, true, {{"198.18.5.1", "127.0.0.4"}})};
        UdpLink link(loopbackOptions(port, interfaces));
        reserved.release();
        link.bind();
        QVERIFY(link.isBound());

        QUdpSocket wired, wireless, down;
        QVERIFY(wired.bind(QHostAddress("127.0.0.2"), port));
        QVERIFY(wireless.bind(QHostAddress("127.0.0.3"), port));
        QVERIFY(down.bind(QHostAddress("127.0.0.4"), port));

        link.broadcast("hello");
        link.send(QStringLiteral("127.0.0.4"), "direct");

        for (QUdpSocket* socket : {&wired, &wireless, &down})
            QTRY_VERIFY(socket->hasPendingDatagrams());
        QCOMPARE(wired.receiveDatagram().data(), QByteArray("hello"));
        QCOMPARE(wireless.receiveDatagram().data(), QByteArray("hello"));
        // The down adapter's network got the direct datagram only.
        const QNetworkDatagram first = down.receiveDatagram();
        QCOMPARE(first.data(), QByteArray("direct"));
        QCOMPARE(first.senderPort(), int(port));
    }

    void datagramsOfAnySizeArriveWhole_data()
    {
        QTest::addColumn<int>("size");
        QTest::addRow("empty") << 0;
        QTest::addRow("a block reply") << 20;
        QTest::addRow("just fills its place in the batch") << 32;
        QTest::addRow("one byte more than its place") << 33;
        QTest::addRow("larger than any reply") << 1400;
        QTest::addRow("the largest over loopback") << 65507;
    }

    void datagramsOfAnySizeArriveWhole()
    {
        QFETCH(int, size);
        ReservedPort reserved;
        const quint16 port = reserved.port();
        UdpLink link(loopbackOptions(port, {loopbackAdapter()}));
        QSignalSpy received(&link, &DeviceLink::datagramReceived);
        reserved.release();
        link.bind();
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress("127.0.0.2"), 0));
        QByteArray payload(size, '\0');
        for (int i = 0; i < size; ++i)
            payload[i] = char(i * 31 + 7);
        QCOMPARE(device.writeDatagram(payload, QHostAddress::LocalHost, port), qint64(size));
        // A small one behind it: the first must not swallow or shorten the next.
        QCOMPARE(device.writeDatagram("next", QHostAddress::LocalHost, port), qint64(4));
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received[0][1].toByteArray(), payload);
        QCOMPARE(received[1][1].toByteArray(), QByteArray("next"));
    }

    // Small and large datagrams taken in one go keep their order and bytes,
    // and those taken while the window is too busy to take the last batch
    // wait for it rather than being lost or reordered.
    void mixedSizesWhileTheTakerIsBusyArriveInOrder()
    {
        ReservedPort reserved;
        const quint16 port = reserved.port();
        UdpLink link(loopbackOptions(port, {loopbackAdapter()}));
        QSignalSpy received(&link, &DeviceLink::datagramReceived);
        reserved.release();
        link.bind();
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress("127.0.0.2"), 0));
        QList<QByteArray> sent;
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 100; ++i) {
                const int size = (i % 5 == 0) ? 40 + i * 13 : 20;
                QByteArray payload(size, char('a' + i % 26));
                payload.prepend(QByteArray::number(sent.size()) + ':');
                sent.append(payload);
                QCOMPARE(device.writeDatagram(payload, QHostAddress::LocalHost, port), qint64(payload.size()));
            }
            // Busy: nothing is taken while the receiving thread hands over
            // and keeps taking.
            QThread::msleep(20);
        }
        QTRY_COMPARE(received.size(), sent.size());
        for (int i = 0; i < sent.size(); ++i)
            QCOMPARE(received[i][1].toByteArray(), sent[i]);
    }

    // Datagrams that come while earlier ones are being gathered, or just
    // after, must not be left on the socket without a notification.
    void datagramsInBurstsAndTricklesAllArrive_data() { receivingThreadRows(); }

    void datagramsInBurstsAndTricklesAllArrive()
    {
        QFETCH(bool, thread);
        ReservedPort reserved;
        const quint16 port = reserved.port();
        UdpLink::Options options = loopbackOptions(port, {loopbackAdapter()});
        options.receiveThread = thread;
        UdpLink link(options);
        QSignalSpy received(&link, &DeviceLink::datagramReceived);
        reserved.release();
        link.bind();
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress("127.0.0.2"), 0));
        int sent = 0;
        for (int round = 0; round < 30; ++round) {
            for (int i = 0; i < round % 4; ++i)
                device.writeDatagram(QByteArray::number(sent++), QHostAddress::LocalHost, port);
            if (round % 3 == 0)
                QTest::qWait(round % 2);  // 0 or 1 ms: inside or at the end of a gathering time
            else
                QCoreApplication::processEvents();
        }
        QTRY_COMPARE(received.size(), sent);
        for (int i = 0; i < sent; ++i)
            QCOMPARE(received[i][1].toByteArray(), QByteArray::number(i));
    }

    // Devices that keep answering (thousands, each a little after the
    // other) are shown while they answer, not only once they are done: the
    // receiving thread hands on what it took every hold time.
    void aLongStreamIsHandedOnWhileItLasts()
    {
        if (!ReceivingThread::available())
            QSKIP("no receiving thread here: Qt's reading hands on each read at once");
        ReservedPort reserved;
        const quint16 port = reserved.port();
        UdpLink::Options options = loopbackOptions(port, {loopbackAdapter()});
        options.holdTime = std::chrono::milliseconds(20);
        UdpLink link(options);
        int sent = 0;
        bool sending = true;
        int batchesWhileSending = 0;
        connect(&link, &DeviceLink::datagramsReceived, this, [&] { batchesWhileSending += sending ? 1 : 0; });
        QList<QByteArray> received;
        collectBytes(link, received);
        reserved.release();
        link.bind();
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress("127.0.0.2"), 0));
        // A datagram every 0.2 ms or so for 200 ms: never two quiet pauses
        // in a row, unless this machine stalls (that only adds hand-overs).
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200) {
            device.writeDatagram(QByteArray::number(sent++), QHostAddress::LocalHost, port);
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
        sending = false;
        QTRY_COMPARE(received.size(), sent);
        for (int i = 0; i < sent; ++i)
            QCOMPARE(received[i], QByteArray::number(i));
        // Every 20 ms over 200 ms: some ten; one would mean only at the end.
        QVERIFY2(batchesWhileSending >= 3, qPrintable(QString::number(batchesWhileSending)));
    }

    // The replies to a read's request may wait for its next request: the
    // window then wakes once for both.
    void repliesWaitForTheNextSendWhenTheyMay()
    {
        if (!ReceivingThread::available())
            QSKIP("no receiving thread here: Qt's reading hands on each read at once");
        LinkAndDevice pair;
        QList<QByteArray> received;
        collectBytes(pair.link, received);
        pair.bind();

        pair.link.nextSendAt(std::chrono::steady_clock::now() + 45ms);
        pair.deviceSends("a");
        QTest::qWait(30);
        QVERIFY(received.isEmpty());
        // First thing in the send, before the request leaves.
        pair.link.send(QStringLiteral("127.0.0.2"), "request");
        QCOMPARE(received, QList<QByteArray>{"a"});
    }

    // Kept for a send that does not come, or told of one too far off,
    // replies are handed on all the same: a little after the time said, or
    // at once.
    void repliesDoNotWaitLongForASend_data()
    {
        QTest::addColumn<int>("sendInMs");
        QTest::addColumn<bool>("kept");
        QTest::addRow("a send that does not come") << 30 << true;
        QTest::addRow("a send too far off") << int(ReceivingThread::kLongestKeep.count()) + 250 << false;
    }

    void repliesDoNotWaitLongForASend()
    {
        if (!ReceivingThread::available())
            QSKIP("no receiving thread here: Qt's reading hands on each read at once");
        QFETCH(int, sendInMs);
        QFETCH(bool, kept);
        LinkAndDevice pair;
        QElapsedTimer clock;
        qint64 receivedAfterMs = -1;
        connect(&pair.link, &DeviceLink::datagramsReceived, this, [&] { receivedAfterMs = clock.elapsed(); });
        pair.bind();

        clock.start();
        pair.link.nextSendAt(std::chrono::steady_clock::now() + std::chrono::milliseconds(sendInMs));
        pair.deviceSends("a");
        QTRY_VERIFY(receivedAfterMs >= 0);
        if (kept)
            QVERIFY2(receivedAfterMs >= sendInMs, qPrintable(QString::number(receivedAfterMs)));
        else
            QVERIFY2(receivedAfterMs < sendInMs, qPrintable(QString::number(receivedAfterMs)));
    }

    // A listener that sends while its batch is handed on does not get the
    // next batch inside its own call: it comes after, whole and in order.
    void aSendFromAListenerHandsNothingOnWithinIt()
    {
        if (!ReceivingThread::available())
            QSKIP("no receiving thread here: Qt's reading hands on each read at once");
        LinkAndDevice pair;
        QList<QByteArray> received;
        int depth = 0;
        int deepest = 0;
        connect(&pair.link, &DeviceLink::datagramsReceived, this, [&](const DatagramBatch& batch) {
            deepest = std::max(deepest, ++depth);
            for (const IncomingDatagram& datagram : batch.datagrams())
                received.append(toByteArray(datagram.bytes));
            if (received.size() == 1) {
                // Another reply, kept for the next send, which this listener
                // makes itself.
                pair.link.nextSendAt(std::chrono::steady_clock::now() + 45ms);
                pair.deviceSends("b");
                QThread::msleep(20);
                pair.link.send(QStringLiteral("127.0.0.2"), "request");
            }
            --depth;
        });
        pair.bind();
        pair.link.nextSendAt(std::chrono::steady_clock::now() + 45ms);
        pair.deviceSends("a");
        QTest::qWait(30);
        pair.link.send(QStringLiteral("127.0.0.2"), "request");
        QTRY_COMPARE(received, (QList<QByteArray>{"a", "b"}));
        QCOMPARE(deepest, 1);
    }

    void theAdaptersAreAskedOncePerBurstOfSends()
    {
        ReservedPort reserved;
        const quint16 port = reserved.port();
        int asked = 0;
        UdpLink::Options options = loopbackOptions(port, {});
        options.interfaces = [&asked] {
            ++asked;
            return Interfaces{loopbackAdapter(), ethernet("198.18.0.1", "127.0.0.2")};
        };
        options.interfacesLifetime = std::chrono::milliseconds(60000);
        UdpLink link(options);
        reserved.release();
        link.bind();
        QCOMPARE(asked, 1);
        QUdpSocket wired;
        QVERIFY(wired.bind(QHostAddress("127.0.0.2"), port));
        // A whole read's requests, and a write's datagrams to one device.
        for (int i = 0; i < 37; ++i)
            link.broadcast("request");
        for (int i = 0; i < 5; ++i)
            link.send(QStringLiteral("127.0.0.2"), "write");
        QCOMPARE(asked, 1);
        QTRY_VERIFY(wired.hasPendingDatagrams());
        int arrived = 0;
        while (arrived < 42 && wired.waitForReadyRead(2000)) {
            while (wired.hasPendingDatagrams()) {
                wired.receiveDatagram();
                ++arrived;
            }
        }
        QCOMPARE(arrived, 42);
    }

    void theAdaptersAreAskedAgainOnceTheAnswerIsOld()
    {
        ReservedPort reserved;
        const quint16 port = reserved.port();
        // The first answer knows one network, later ones a second as well: a
        // laptop that joined a wireless network after the program started.
        int asked = 0;
        UdpLink::Options options = loopbackOptions(port, {});
        options.interfaces = [&asked] {
            ++asked;
            Interfaces result{loopbackAdapter(), ethernet("198.18.0.1", "127.0.0.2")};
            if (asked > 1)
                result.append(ethernet("198.19.0.1", "127.0.0.3"));
            return result;
        };
        options.interfacesLifetime = std::chrono::milliseconds(50);
        UdpLink link(options);
        reserved.release();
        link.bind();
        QUdpSocket wired, wireless;
        QVERIFY(wired.bind(QHostAddress("127.0.0.2"), port));
        QVERIFY(wireless.bind(QHostAddress("127.0.0.3"), port));

        link.broadcast("first");
        QTRY_VERIFY(wired.hasPendingDatagrams());
        QCOMPARE(wired.receiveDatagram().data(), QByteArray("first"));
        QTest::qWait(80);
        QVERIFY(!wireless.hasPendingDatagrams());

        link.broadcast("second");
        QCOMPARE(asked, 2);
        QTRY_VERIFY(wireless.hasPendingDatagrams());
        QCOMPARE(wireless.receiveDatagram().data(), QByteArray("second"));
    }

    void sendWarnsOfATextThatIsNoAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addRow("empty") << QString();
        QTest::addRow("words") << QStringLiteral("no address");
        QTest::addRow("three parts") << QStringLiteral("127.0.1");
        QTest::addRow("IPv6") << QStringLiteral("::1");
    }

    void sendWarnsOfATextThatIsNoAddress()
    {
        QFETCH(QString, address);
        ReservedPort reserved;
        UdpLink link(loopbackOptions(reserved.port(), {}));
        reserved.release();
        link.bind();
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("UDP link: not sent to \"%1\": not an IPv4 address").arg(address)));
        link.send(address, "x");
        QVERIFY(link.isBound());
    }

    void sendWarnsWhenTheSystemRefusesTheDatagram()
    {
        ReservedPort reserved;
        UdpLink link(loopbackOptions(reserved.port(), {}));
        reserved.release();
        link.bind();
        // Larger than any UDP datagram can be: refused before it leaves.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^UDP link: sending to 127\\.0\\.0\\.1 failed: .+")));
        link.send(QStringLiteral("127.0.0.1"), QByteArray(70000, 'x'));
        QVERIFY(link.isBound());
    }
};

QTEST_GUILESS_MAIN(UdpLinkTest)
#include "tst_udp_link.moc"
