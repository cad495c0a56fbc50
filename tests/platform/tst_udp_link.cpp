// The UDP link: exclusive use of the port, which datagrams count as the
// machine's own, and where a broadcast goes. Real sockets here use loopback
// unicast only; the adapters are made up for the broadcast rules.

#include "platform/byte_array_bridge.h"
#include "platform/local_interface.h"
#include "platform/udp_link.h"
#include "tests/support/udp_link_pair.h"

#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

using Addresses = QList<QHostAddress>;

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

    // A "hello" to the device at 127.0.0.2, by unicast or by the broadcast
    // of a network whose broadcast address that is.
    static void sendKindRows()
    {
        QTest::addColumn<bool>("broadcast");
        QTest::newRow("to one address") << false;
        QTest::newRow("broadcast") << true;
    }
    static void sendHello(UdpLink& link, bool broadcast)
    {
        if (broadcast)
            link.broadcast("hello");
        else
            link.send(QStringLiteral("127.0.0.2"), "hello");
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

    void proofBroadcasts_data()
    {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("expected");
        const Interfaces two{network("198.18.1.1", "255.255.255.0", "198.18.1.255"),
                             network("198.18.3.1", "255.255.255.0", "198.18.3.255")};
        QTest::addRow("on a network: that network's alone") << two << "198.18.3.40" << QStringList{"198.18.3.255"};
        QTest::addRow("outside every network: every network")
            << two << "198.18.5.10" << QStringList{"198.18.1.255", "198.18.3.255"};
        QTest::addRow("on a network of an adapter that cannot broadcast: none")
            << Interfaces{adapter(true, true, false, false, {{"10.8.0.2", nullptr}}), two[0]} << "198.18.9.9"
            << QStringList{"198.18.1.255"};
        QTest::addRow("not an address") << two << "nowhere" << QStringList{};
    }

    void proofBroadcasts()
    {
        QFETCH(Interfaces, interfaces);
        QFETCH(QString, device);
        QFETCH(QStringList, expected);
        QCOMPARE(korvane::proofBroadcasts(interfaces, QHostAddress(device)), expected);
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
        LoopbackLink first;
        QSignalSpy firstFailed(&first.link, &DeviceLink::bindFailed);
        first.bind();
        QVERIFY(first.link.isBound());
        QCOMPARE(firstFailed.size(), 0);

        UdpLink second(loopbackOptions(first.port(), {}));
        QSignalSpy secondFailed(&second, &DeviceLink::bindFailed);
        second.bind();
        QVERIFY(!second.isBound());
        QCOMPARE(secondFailed.size(), 1);
        QVERIFY(!secondFailed.first().first().toString().isEmpty());
    }

    void aSecondBindChangesNothing()
    {
        LoopbackLink looped;
        QSignalSpy failed(&looped.link, &DeviceLink::bindFailed);
        looped.bind();
        looped.link.bind();
        QVERIFY(looped.link.isBound());
        QCOMPARE(failed.size(), 0);
    }

    // A send on a link nobody bound yet leaves from the device port, which
    // is then open for the replies; the system would otherwise pick a port.
    void aLinkAskedToSendBeforeItIsBoundBindsFirst_data() { sendKindRows(); }

    void aLinkAskedToSendBeforeItIsBoundBindsFirst()
    {
        QFETCH(bool, broadcast);
        // The "network" broadcasts to the device's address.
        LoopbackLink looped({ethernet("127.0.0.1", "127.0.0.2")});
        auto& link = looped.link;
        const quint16 port = looped.port();
        QSignalSpy failed(&link, &DeviceLink::bindFailed);
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress("127.0.0.2"), port));
        looped.reserved.release();
        QVERIFY(!link.isBound());
        sendHello(link, broadcast);
        QVERIFY(link.isBound());
        QCOMPARE(failed.size(), 0);
        QTRY_VERIFY(device.hasPendingDatagrams());
        const QNetworkDatagram datagram = device.receiveDatagram();
        QCOMPARE(datagram.data(), QByteArray("hello"));
        QCOMPARE(datagram.senderPort(), int(port));
    }

    // After a failed bind a datagram written anyway would leave from a port
    // the system picks, and the devices' replies, sent to the device port,
    // would reach the program that holds it: the read would come back empty
    // with nothing said. So nothing is sent; asked to send, the link tries
    // the bind again, at most once a bindRetry, says each failure, and sends
    // from the device port once it has it.
    void aLinkThatCouldNotBindSendsNothingUntilItBinds_data() { sendKindRows(); }

    void aLinkThatCouldNotBindSendsNothingUntilItBinds()
    {
        QFETCH(bool, broadcast);
        LoopbackLink looped({ethernet("127.0.0.1", "127.0.0.2")},
                            [](UdpLink::Options& options) { options.bindRetry = std::chrono::milliseconds(300); });
        ReservedPort& holder = looped.reserved;  // another program on the device port
        auto& link = looped.link;
        const quint16 port = looped.port();
        QSignalSpy failed(&link, &DeviceLink::bindFailed);
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress("127.0.0.2"), port));

        link.bind();
        QCOMPARE(failed.size(), 1);
        // Within bindRetry: not tried again, not said again, not sent.
        sendHello(link, broadcast);
        QCOMPARE(failed.size(), 1);
        QTest::qWait(350);
        // Tried again, still held: said again, not sent.
        sendHello(link, broadcast);
        QCOMPARE(failed.size(), 2);
        QVERIFY(!link.isBound());
        QTest::qWait(100);
        QVERIFY(!device.hasPendingDatagrams());

        holder.release();
        QTest::qWait(350);
        sendHello(link, broadcast);
        QVERIFY(link.isBound());
        QCOMPARE(failed.size(), 2);
        QTRY_VERIFY(device.hasPendingDatagrams());
        const QNetworkDatagram datagram = device.receiveDatagram();
        QCOMPARE(datagram.data(), QByteArray("hello"));
        QCOMPARE(datagram.senderPort(), int(port));
        QVERIFY(!device.hasPendingDatagrams());
    }

    void aSharingProgramOnThePortKeepsTheLinkOut()
    {
        LoopbackLink looped;
        QUdpSocket other;
        looped.reserved.release();
        QVERIFY(other.bind(QHostAddress::LocalHost, looped.port(),
                           QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        QSignalSpy failed(&looped.link, &DeviceLink::bindFailed);
        looped.link.bind();
        QCOMPARE(failed.size(), 1);
        QVERIFY(!looped.link.isBound());
    }

    void aBoundLinkKeepsSharingProgramsOut()
    {
        LoopbackLink looped;
        looped.bind();
        QVERIFY(looped.link.isBound());
        QUdpSocket other;
        QVERIFY(!other.bind(QHostAddress::LocalHost, looped.port(),
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    }

    void oneSignalPerDatagramAndOwnDatagramsDropped_data() { receivingThreadRows(); }

    void oneSignalPerDatagramAndOwnDatagramsDropped()
    {
        QFETCH(bool, thread);
        // The machine's own address here is 127.0.0.1; the "device" is 127.0.0.2.
        LinkAndDevice pair([&](UdpLink::Options& options) { options.receiveThread = thread; });
        auto& [reserved, link, device] = pair;
        const quint16 port = reserved.port();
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
        pair.bind();
        QVERIFY(link.isBound());

        QUdpSocket own;
        QVERIFY(own.bind(QHostAddress::LocalHost, 0));
        own.writeDatagram("own", QHostAddress::LocalHost, port);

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
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("receiving thread does not run .*reading on the link's thread")));
        {
            LinkAndDevice pair([&](UdpLink::Options& options) {
                options.receiveThread = true;
                options.receiveThreadFault = ReceivingThread::Fault(fault);
            });
            auto& [reserved, link, device] = pair;
            const quint16 port = reserved.port();
            QSignalSpy received(&link, &DeviceLink::datagramReceived);
            pair.bind();
            QVERIFY(link.isBound());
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
        // Made-up adapters whose "broadcast addresses" are loopback addresses,
        // so the sends stay on this machine.
        LoopbackLink looped({loopbackAdapter(), ethernet("198.18.0.1", "127.0.0.2"), ethernet("198.19.0.1", "127.0.0.3"),
                             adapter(false, false, false, true, {{"198.18.5.1", "127.0.0.4"}})});
        auto& link = looped.link;
        const quint16 port = looped.port();
        looped.bind();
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
        LinkAndDevice pair;
        auto& [reserved, link, device] = pair;
        const quint16 port = reserved.port();
        QSignalSpy received(&link, &DeviceLink::datagramReceived);
        pair.bind();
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
        LinkAndDevice pair;
        auto& [reserved, link, device] = pair;
        const quint16 port = reserved.port();
        QSignalSpy received(&link, &DeviceLink::datagramReceived);
        pair.bind();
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
        LinkAndDevice pair([&](UdpLink::Options& options) { options.receiveThread = thread; });
        auto& [reserved, link, device] = pair;
        const quint16 port = reserved.port();
        QSignalSpy received(&link, &DeviceLink::datagramReceived);
        pair.bind();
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
        LinkAndDevice pair([](UdpLink::Options& options) { options.holdTime = std::chrono::milliseconds(20); });
        auto& [reserved, link, device] = pair;
        const quint16 port = reserved.port();
        int sent = 0;
        bool sending = true;
        int batchesWhileSending = 0;
        connect(&link, &DeviceLink::datagramsReceived, this, [&] { batchesWhileSending += sending ? 1 : 0; });
        QList<QByteArray> received;
        collectBytes(link, received);
        pair.bind();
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

    // A read's requests sent by the link: at the pace asked, in order, to
    // where each goes; their replies handed on every few sends rather than
    // once per request, all of them, in order; the run told as it goes and
    // once as ended.
    void aPacedRunSendsAtItsPaceAndHandsRepliesOnEveryFewSends()
    {
        if (!ReceivingThread::available())
            QSKIP("no receiving thread here: the caller times the sends");
        PacedPair pair;
        QList<QByteArray> arrived;
        QElapsedTimer clock;
        qint64 lastArrivalMs = -1;
        // The device answers each request at once.
        connect(&pair.device, &QUdpSocket::readyRead, this, [&] {
            while (pair.device.hasPendingDatagrams()) {
                const QNetworkDatagram request = pair.device.receiveDatagram();
                arrived.append(request.data());
                lastArrivalMs = clock.elapsed();
                QCOMPARE(request.senderPort(), int(pair.link.port()));
                pair.device.writeDatagram("re " + request.data(), QHostAddress::LocalHost, pair.link.port());
            }
        });
        QList<QByteArray> replies;
        collectBytes(pair.link, replies);
        QSignalSpy batches(&pair.link, &DeviceLink::datagramsReceived);
        QList<std::pair<qsizetype, bool>> told;
        connect(&pair.link, &DeviceLink::pacedSent, this,
                [&](quint64, qsizetype sent, bool ended) { told.append({sent, ended}); });

        constexpr int kCount = 9;
        QList<OutgoingDatagram> datagrams;
        QList<QByteArray> expected;
        for (int i = 0; i < kCount; ++i) {
            datagrams.append({QStringLiteral("127.0.0.2"), QByteArray::number(i)});
            expected.append(QByteArray::number(i));
        }
        clock.start();
        const quint64 run = pair.link.sendPaced(datagrams, 20ms);
        QVERIFY(run != 0);
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), kCount, 5000);
        QCOMPARE(arrived, expected);
        // The first one interval after the call, each next one at least an
        // interval after the one before.
        QVERIFY2(lastArrivalMs >= kCount * 20, qPrintable(QString::number(lastArrivalMs)));

        QList<QByteArray> expectedReplies;
        for (const QByteArray& request : std::as_const(expected))
            expectedReplies.append("re " + request);
        QTRY_COMPARE(replies, expectedReplies);
        // Every fourth send, after the last one and for the last reply; a
        // slow machine may add one where a reply came late.
        QVERIFY2(batches.size() <= kCount / int(ReceivingThread::kSendsPerTake) + 3,
                 qPrintable(QString::number(batches.size())));
        QVERIFY(!told.isEmpty());
        QCOMPARE(told.last(), (std::pair<qsizetype, bool>{kCount, true}));
        for (qsizetype i = 0; i + 1 < told.size(); ++i) {
            QVERIFY(!told[i].second);
            QVERIFY(told[i].first < told[i + 1].first);
        }
        // A new run is taken once the last one ended.
        QVERIFY(pair.link.sendPaced(datagrams.mid(0, 1), 20ms) != 0);
    }

    // While a paced run keeps its replies, a reply on its own costs the
    // receiving thread one pause: it is taken as the thread wakes, and the
    // first pause that brings nothing more ends the gathering. Handing
    // replies on at once, it waits for two quiet pauses, so that a clump a
    // little late joins the same hand-over; in a run that wake-up more per
    // request bought nothing. Every reply still comes, in order.
    void aPacedRunsLoneRepliesCostOnePauseEach()
    {
        if (!ReceivingThread::available())
            QSKIP("no receiving thread here: the caller times the sends");
        QUdpSocket socket;
        QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress("127.0.0.2"), 0));
        connect(&device, &QUdpSocket::readyRead, this, [&] {
            while (device.hasPendingDatagrams()) {
                const QNetworkDatagram request = device.receiveDatagram();
                device.writeDatagram("re " + request.data(), request.senderAddress(), quint16(request.senderPort()));
            }
        });
        ReceivingThread thread(socket.socketDescriptor(), [] {}, 1000us, 16000us);
        QVERIFY(thread.started());

        constexpr int kCount = 12;
        std::vector<ReceivingThread::PacedDatagram> datagrams;
        QList<QByteArray> expected;
        for (int i = 0; i < kCount; ++i) {
            const QByteArray request = QByteArray::number(i);
            datagrams.push_back({{request.begin(), request.end()}, {QHostAddress("127.0.0.2").toIPv4Address()}});
            expected.append("re " + request);
        }
        QVERIFY(thread.startPaced(1, std::move(datagrams), device.localPort(), std::chrono::steady_clock::now(), 30ms));
        QList<QByteArray> replies;
        ReceivedDatagrams taken;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                thread.take(taken);
                for (const ReceivedDatagrams::Entry& entry : taken.entries)
                    replies.append(toByteArray(taken.bytesOf(entry)));
                return replies.size() >= kCount;
            }(),
            5000);
        QCOMPARE(replies, expected);
        // One each for the kept replies and three for the last, which comes
        // after the run ended; a slow machine may split a reply's arrival
        // from its wake-up a few times. Two quiet pauses each would make it
        // about 2 * kCount.
        QTRY_VERIFY(thread.pacedProgress().ended);
        QVERIFY2(thread.pausesMade() <= std::size_t(kCount + 6), qPrintable(QString::number(thread.pausesMade())));
    }

    // Many kept replies (a large site) are handed on at the next send, not
    // a few sends later: the buffers holding them stay about one request's
    // replies large.
    void manyKeptRepliesAreHandedOnAtTheNextSend()
    {
        if (!ReceivingThread::available())
            QSKIP("no receiving thread here: the caller times the sends");
        PacedPair pair;
        constexpr int kMany = int(ReceivingThread::kMostKept) + 50;
        int arrived = 0;
        connect(&pair.device, &QUdpSocket::readyRead, this, [&] {
            while (pair.device.hasPendingDatagrams()) {
                pair.device.receiveDatagram();
                if (++arrived == 1)
                    for (int i = 0; i < kMany; ++i)
                        pair.deviceSends(QByteArray::number(i));
            }
        });
        int arrivedAtFirstBatch = -1;
        qsizetype received = 0;
        connect(&pair.link, &DeviceLink::datagramsReceived, this, [&](const DatagramBatch& batch) {
            if (arrivedAtFirstBatch < 0)
                arrivedAtFirstBatch = arrived;
            received += qsizetype(batch.datagrams().size());
        });
        QList<OutgoingDatagram> datagrams;
        for (int i = 0; i < 6; ++i)
            datagrams.append({QStringLiteral("127.0.0.2"), QByteArray::number(i)});
        QVERIFY(pair.link.sendPaced(datagrams, 50ms) != 0);
        QTRY_COMPARE_WITH_TIMEOUT(arrived, 6, 5000);
        QTRY_COMPARE(received, qsizetype(kMany));
        // Handed on as the second request left, not as the fifth.
        QVERIFY2(arrivedAtFirstBatch >= 1 && arrivedAtFirstBatch <= 3, qPrintable(QString::number(arrivedAtFirstBatch)));
    }

    // The count of sends starts again at a hand-over made early for many
    // replies: the next one comes a full count later, not at the next
    // multiple of it.
    void aHandOverForManyRepliesStartsTheCountAgain()
    {
        if (!ReceivingThread::available())
            QSKIP("no receiving thread here: the caller times the sends");
        PacedPair pair;
        constexpr int kMany = int(ReceivingThread::kMostKept) + 50;
        connect(&pair.device, &QUdpSocket::readyRead, this, [&] {
            while (pair.device.hasPendingDatagrams()) {
                const QByteArray request = pair.device.receiveDatagram().data();
                const int replies = request == "0" ? kMany : 1;
                for (int i = 0; i < replies; ++i)
                    pair.deviceSends(request);
            }
        });
        int batches = 0;
        int batchesAtEnd = -1;
        connect(&pair.link, &DeviceLink::datagramsReceived, this, [&] { ++batches; });
        connect(&pair.link, &DeviceLink::pacedSent, this, [&](quint64, qsizetype, bool ended) {
            if (ended)
                batchesAtEnd = batches;
        });
        QList<OutgoingDatagram> datagrams;
        for (int i = 0; i < 9; ++i)
            datagrams.append({QStringLiteral("127.0.0.2"), QByteArray::number(i)});
        QVERIFY(pair.link.sendPaced(datagrams, 40ms) != 0);
        QTRY_VERIFY_WITH_TIMEOUT(batchesAtEnd >= 0, 5000);
        // At the second send (for the many), the sixth (four later) and
        // right after the last; a slow taker only merges them.
        QVERIFY2(batchesAtEnd >= 1 && batchesAtEnd <= 3, qPrintable(QString::number(batchesAtEnd)));
    }

    // A send of the program's own during a run (a write while the list
    // fills) hands what was kept on first, and nothing is kept after it.
    void aSendOfTheProgramsOwnHandsKeptRepliesOnFirst()
    {
        if (!ReceivingThread::available())
            QSKIP("no receiving thread here: the caller times the sends");
        PacedPair pair;
        QList<QByteArray> received;
        collectBytes(pair.link, received);
        QVERIFY(pair.link.sendPaced({{std::nullopt, "1"}, {std::nullopt, "2"}}, 300ms) != 0);
        pair.deviceSends("a");
        QTest::qWait(60);
        QVERIFY(received.isEmpty());
        pair.link.send(QStringLiteral("127.0.0.2"), "write");
        QCOMPARE(received, QList<QByteArray>{"a"});
        // Long before the run's next take.
        QElapsedTimer clock;
        clock.start();
        pair.deviceSends("b");
        QTRY_COMPARE(received, (QList<QByteArray>{"a", "b"}));
        QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
    }

    // A stopped run sends nothing more, and what it kept is handed on.
    void aStoppedRunSendsNothingMore()
    {
        if (!ReceivingThread::available())
            QSKIP("no receiving thread here: the caller times the sends");
        PacedPair pair;
        int arrived = 0;
        connect(&pair.device, &QUdpSocket::readyRead, this, [&] {
            while (pair.device.hasPendingDatagrams()) {
                pair.device.receiveDatagram();
                ++arrived;
            }
        });
        QList<QByteArray> received;
        collectBytes(pair.link, received);
        QSignalSpy told(&pair.link, &DeviceLink::pacedSent);
        const quint64 run = pair.link.sendPaced({{QStringLiteral("127.0.0.2"), "1"}, {QStringLiteral("127.0.0.2"), "2"},
                                                 {QStringLiteral("127.0.0.2"), "3"}},
                                                300ms);
        QTRY_COMPARE(arrived, 1);
        pair.deviceSends("a");
        QTest::qWait(15);
        pair.link.stopPaced(run);
        QTRY_COMPARE(received, QList<QByteArray>{"a"});
        // Past the time of the next two sends.
        QTest::qWait(700);
        QCOMPARE(arrived, 1);
        // Its caller stopped it: nothing more is told of it.
        for (const QList<QVariant>& arguments : std::as_const(told))
            QVERIFY(!arguments.at(2).toBool());
        QVERIFY(pair.link.sendPaced({{QStringLiteral("127.0.0.2"), "again"}}, 10ms) != 0);
        QTRY_COMPARE(arrived, 2);
    }

    // Without a receiving thread (it could not start, or it stopped) the
    // caller times the sends.
    void aLinkWhoseThreadDoesNotRunPacesNothing()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("receiving thread does not run")));
        LoopbackLink looped({loopbackAdapter()}, [](UdpLink::Options& options) {
            options.receiveThreadFault = ReceivingThread::Fault::PollFails;
        });
        auto& link = looped.link;
        looped.bind();
        // The thread has failed by the time it is asked, or it is refused
        // once it has, or the run it took is told as ended with nothing sent.
        QSignalSpy told(&link, &DeviceLink::pacedSent);
        const quint64 run = link.sendPaced({{QStringLiteral("127.0.0.2"), "1"}}, 20ms);
        if (run != 0) {
            QTRY_COMPARE(told.size(), 1);
            QCOMPARE(told[0].at(1).value<qsizetype>(), 0);
            QCOMPARE(told[0].at(2).toBool(), true);
        }
        QTest::qWait(20);
        QCOMPARE(link.sendPaced({{QStringLiteral("127.0.0.2"), "1"}}, 20ms), quint64(0));
    }

    // A datagram the system refuses is said as a send's would be, and the
    // run goes on to its end.
    void aPacedSendTheSystemRefusesIsReported()
    {
        if (!ReceivingThread::available())
            QSKIP("no receiving thread here: the caller times the sends");
        PacedPair pair;
        QSignalSpy failed(&pair.link, &DeviceLink::sendFailed);
        QSignalSpy told(&pair.link, &DeviceLink::pacedSent);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^UDP link: sending to 127\\.0\\.0\\.2 failed: .+")));
        QVERIFY(pair.link.sendPaced({{QStringLiteral("127.0.0.2"), QByteArray(70000, 'x')}, {QStringLiteral("127.0.0.2"), "ok"}},
                                    10ms)
                != 0);
        QTRY_VERIFY(!told.isEmpty() && told.last().at(2).toBool());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0].at(0).toString(), QStringLiteral("127.0.0.2"));
        QCOMPARE(told.last().at(1).value<qsizetype>(), 2);
        QTRY_VERIFY(pair.device.hasPendingDatagrams());
        QCOMPARE(pair.device.receiveDatagram().data(), QByteArray("ok"));
    }

    // A listener that sends while its batch is handed on does not get the
    // next batch inside its own call: it comes after, whole and in order.
    void aSendFromAListenerHandsNothingOnWithinIt()
    {
        if (!ReceivingThread::available())
            QSKIP("no receiving thread here: the caller times the sends");
        PacedPair pair;
        QList<QByteArray> received;
        int depth = 0;
        int deepest = 0;
        connect(&pair.link, &DeviceLink::datagramsReceived, this, [&](const DatagramBatch& batch) {
            deepest = std::max(deepest, ++depth);
            for (const IncomingDatagram& datagram : batch.datagrams())
                received.append(toByteArray(datagram.bytes));
            if (received.size() == 1) {
                // Another reply, kept for the run, which this listener's own
                // send hands on.
                pair.deviceSends("b");
                QThread::msleep(20);
                pair.link.send(QStringLiteral("127.0.0.2"), "request");
            }
            --depth;
        });
        QVERIFY(pair.link.sendPaced({{std::nullopt, "1"}, {std::nullopt, "2"}, {std::nullopt, "3"}, {std::nullopt, "4"},
                                     {std::nullopt, "5"}, {std::nullopt, "6"}},
                                    40ms)
                != 0);
        pair.deviceSends("a");
        QTest::qWait(30);
        pair.link.send(QStringLiteral("127.0.0.2"), "request");
        QTRY_COMPARE(received, (QList<QByteArray>{"a", "b"}));
        QCOMPARE(deepest, 1);
    }

    void theAdaptersAreAskedOncePerBurstOfSends()
    {
        int asked = 0;
        LoopbackLink looped({}, [&asked](UdpLink::Options& options) {
            options.interfaces = [&asked] {
                ++asked;
                return Interfaces{loopbackAdapter(), ethernet("198.18.0.1", "127.0.0.2")};
            };
            options.interfacesLifetime = std::chrono::milliseconds(60000);
        });
        auto& link = looped.link;
        const quint16 port = looped.port();
        looped.bind();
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
        // The first answer knows one network, later ones a second as well: a
        // laptop that joined a wireless network after the program started.
        int asked = 0;
        LoopbackLink looped({}, [&asked](UdpLink::Options& options) {
            options.interfaces = [&asked] {
                ++asked;
                Interfaces result{loopbackAdapter(), ethernet("198.18.0.1", "127.0.0.2")};
                if (asked > 1)
                    result.append(ethernet("198.19.0.1", "127.0.0.3"));
                return result;
            };
            options.interfacesLifetime = std::chrono::milliseconds(50);
        });
        auto& link = looped.link;
        const quint16 port = looped.port();
        looped.bind();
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
        LoopbackLink looped;
        auto& link = looped.link;
        looped.bind();
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("UDP link: not sent to \"%1\": not an IPv4 address").arg(address)));
        link.send(address, "x");
        QVERIFY(link.isBound());
    }

    void sendWarnsWhenTheSystemRefusesTheDatagram()
    {
        LoopbackLink looped;
        auto& link = looped.link;
        looped.bind();
        // Larger than any UDP datagram can be: refused before it leaves.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^UDP link: sending to 127\\.0\\.0\\.1 failed: .+")));
        link.send(QStringLiteral("127.0.0.1"), QByteArray(70000, 'x'));
        QVERIFY(link.isBound());
    }
};

QTEST_GUILESS_MAIN(UdpLinkTest)
#include "tst_udp_link.moc"
