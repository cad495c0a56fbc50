// The timed sequence that paces reads and writes on the event loop.

#include "tests/support/memory_link.h"
#include "platform/datagram_sequence.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace korvane;

using namespace std::chrono_literals;

// Runs a DatagramSequence against an in-memory link and checks what was sent, in which order, and
// when finished is emitted. The link is declared before the sequence, so it outlives the sequence
// that refers to it. start() sends the first datagram inside the call, while later ones need the
// event loop, which is why the tests spin it with QTRY_ macros or qWait before looking again. In
// the paced cases the link records the run handed to it, and the test plays the link's part by
// calling reportPaced.
class DatagramSequenceTest : public QObject {
    Q_OBJECT
private slots:
    void sendsInOrderToEachDestination()
    {
        MemoryLink link;
        DatagramSequence sequence(link,
                                  {{std::nullopt, "a"}, {QStringLiteral("10.0.0.1"), "b"}, {std::nullopt, "c"},
                                   {QStringLiteral("10.0.0.2"), "d"}},
                                  5ms);
        QSignalSpy finished(&sequence, &DatagramSequence::finished);
        QCOMPARE(sequence.interval(), 5ms);
        QVERIFY(link.sent.isEmpty());

        sequence.start();
        QCOMPARE(link.sent.size(), 1);
        QVERIFY(!sequence.isFinished());

        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(sequence.isFinished());
        QCOMPARE(link.sent.size(), 4);
        // MemoryLink records a broadcast under kBroadcast, so a datagram given no destination
        // shows up by that marker, in its place among the unicast ones.
        const QStringList destinations{MemoryLink::kBroadcast, "10.0.0.1", MemoryLink::kBroadcast, "10.0.0.2"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(link.sent[i].destination, destinations[i]);
            QCOMPARE(link.sent[i].bytes, QByteArray(1, char('a' + i)));
        }
        // Nothing follows the last send.
        QTest::qWait(30);
        // 30 ms is six intervals, time enough for a timer left running to send or finish once
        // more.
        QCOMPARE(link.sent.size(), 4);
        QCOMPARE(finished.size(), 1);
    }

    void finishesRightAfterTheLastSend()
    {
        MemoryLink link;
        DatagramSequence sequence(link, {{std::nullopt, "a"}, {std::nullopt, "b"}}, 5ms);
        // -1 cannot be a count, so it means finished has not come yet. The listener stores the
        // count at the moment of the signal; reading it later would not show a finish that came
        // before the last send.
        qsizetype sentWhenFinished = -1;
        connect(&sequence, &DatagramSequence::finished, this, [&] { sentWhenFinished = link.sent.size(); });
        sequence.start();
        QTRY_COMPARE(sentWhenFinished, qsizetype{2});
    }

    // A read's requests may be sent by the link itself, at the same pace:
    // the sequence sends the first, hands the rest over, and follows what
    // the link tells of them. Where the link cannot take them, or stops
    // part way, the sequence sends what is left itself.
    void aPacedSequenceLeavesTheRestToTheLink_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("linkPaces");
        QTest::addColumn<int>("linkSent");  // told as ended; -1: told nothing
        QTest::addColumn<QList<QByteArray>>("sentBySequence");
        QTest::addRow("the link sends the rest") << true << true << 3 << QList<QByteArray>{"a"};
        // The link reports b alone, so with the sequence's own a two are out, and the sequence
        // must go on at c: sending b again or skipping c both break the expected list.
        QTest::addRow("the link stops after one") << true << true << 1 << QList<QByteArray>{"a", "c", "d"};
        QTest::addRow("the link cannot pace") << true << false << -1 << QList<QByteArray>{"a", "b", "c", "d"};
        // Without a handed-over run nothing is reported, so the -1 in this row and the one above
        // is not used.
        QTest::addRow("not asked") << false << true << -1 << QList<QByteArray>{"a", "b", "c", "d"};
    }

    void aPacedSequenceLeavesTheRestToTheLink()
    {
        QFETCH(bool, asked);
        QFETCH(bool, linkPaces);
        QFETCH(int, linkSent);
        QFETCH(QList<QByteArray>, sentBySequence);
        MemoryLink link;
        link.pacing = linkPaces;
        DatagramSequence sequence(link, {{std::nullopt, "a"}, {"10.0.0.9", "b"}, {std::nullopt, "c"}, {std::nullopt, "d"}},
                                  20ms);
        sequence.setPacedByTheLink(asked);
        QSignalSpy finished(&sequence, &DatagramSequence::finished);
        sequence.start();
        QCOMPARE(link.sent.size(), 1);
        QCOMPARE(link.sent[0].bytes, QByteArray("a"));

        const bool paced = asked && linkPaces;
        QCOMPARE(link.pacedRuns.size(), paced ? 1 : 0);
        if (paced) {
            const MemoryLink::PacedRun& run = link.pacedRuns[0];
            QCOMPARE(run.interval, 20ms);
            // Three of four: the sequence sent a itself before handing over, so the run begins at
            // b.
            QCOMPARE(run.datagrams.size(), 3);
            QCOMPARE(run.datagrams[0].destination, std::optional<QString>(QStringLiteral("10.0.0.9")));
            QCOMPARE(run.datagrams[0].bytes, QByteArray("b"));
            QCOMPARE(run.datagrams[2].bytes, QByteArray("d"));
            // Nothing is sent here while the link has it.
            QTest::qWait(50);
            // Two 20 ms intervals have passed, so a sequence that kept its own timer going would
            // have sent b by now.
            QCOMPARE(link.sent.size(), 1);
            QCOMPARE(sequence.sentCount(), 1);
            link.reportPaced(run.run, 1, false);
            // The report counts sends within the run, without the sequence's own first one: 1
            // reported gives 1 + 1 = 2.
            QCOMPARE(sequence.sentCount(), 2);
            // Another run's news is not this one's.
            link.reportPaced(run.run + 1, 3, true);
            QCOMPARE(sequence.sentCount(), 2);
            QCOMPARE(finished.size(), 0);
            link.reportPaced(run.run, linkSent, true);
            // The reported count is a running total, not an increase: 1 and then 3 make 4 sent,
            // not 5. It is read before the event loop runs again, so in the row where the link
            // stops after one it must still be 2, with c not yet sent.
            QCOMPARE(sequence.sentCount(), 1 + linkSent);
        }
        QTRY_COMPARE(finished.size(), 1);
        QList<QByteArray> sent;
        for (const MemoryLink::Sent& datagram : std::as_const(link.sent))
            sent.append(datagram.bytes);
        // link.sent holds what the sequence sent itself, since the run's datagrams are kept in
        // pacedRuns; sentCount() covers both and reaches 4 in each row.
        QCOMPARE(sent, sentBySequence);
        QCOMPARE(sequence.sentCount(), 4);
        QVERIFY(sequence.isFinished());
        QTest::qWait(30);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(link.sent.size(), sentBySequence.size());
        // Nothing is stopped once it ended.
        if (paced)
            QVERIFY(!link.pacedRuns[0].stopped);
    }

    void aPacedSequenceDestroyedStopsTheLinksRun()
    {
        MemoryLink link;
        link.pacing = true;
        {
            // The inner block ends the sequence while its run is still open, and the link outside
            // it keeps the record that is checked afterwards.
            DatagramSequence sequence(link, {{std::nullopt, "a"}, {std::nullopt, "b"}}, 20ms);
            sequence.setPacedByTheLink(true);
            sequence.start();
            QCOMPARE(link.pacedRuns.size(), 1);
            QVERIFY(!link.pacedRuns[0].stopped);
        }
        QVERIFY(link.pacedRuns[0].stopped);
    }

    void eventsRunBetweenTwoSends()
    {
        MemoryLink link;
        DatagramSequence sequence(link, {{std::nullopt, "1"}, {std::nullopt, "2"}, {std::nullopt, "3"}}, 20ms);
        QStringList order;
        connect(&link, &DeviceLink::datagramReceived, this,
                [&](const QString&, const QByteArray& bytes) { order.append("reply " + QString::fromLatin1(bytes)); });
        sequence.start();
        order.append("sent 1");
        // A reply that arrives while the sequence waits is handled at once.
        QTimer::singleShot(0, &link, [&] { link.deliver("10.0.0.9", "r"); });
        // Connecting after start() is early enough here: two datagrams are still to go, and their
        // ticks need the event loop, which has not run yet.
        connect(&sequence, &DatagramSequence::finished, this, [&] { order.append("finished"); });
        QTRY_COMPARE(order.size(), 3);
        QCOMPARE(order, (QStringList{"sent 1", "reply r", "finished"}));
        QCOMPARE(link.sent.size(), 3);
    }

    void anEmptySequenceFinishesAtOnce()
    {
        MemoryLink link;
        DatagramSequence sequence(link, {}, 5ms);
        QSignalSpy finished(&sequence, &DatagramSequence::finished);
        sequence.start();
        // The event loop has not run since start(), so the signal must have come from inside the
        // call. A listener connected after start() would miss it.
        QCOMPARE(finished.size(), 1);
        QVERIFY(sequence.isFinished());
        QVERIFY(link.sent.isEmpty());
    }

    void startingTwiceSendsOnce()
    {
        MemoryLink link;
        DatagramSequence sequence(link, {{std::nullopt, "a"}, {std::nullopt, "b"}}, 5ms);
        sequence.start();
        sequence.start();
        // A second start() that sent the first datagram again would make this 2, and the final
        // count below 3.
        QCOMPARE(link.sent.size(), 1);
        QTRY_VERIFY(sequence.isFinished());
        QCOMPARE(link.sent.size(), 2);
    }

    void aLateTickDoesNotShortenTheNextPause()
    {
        // Records when each datagram leaves.
        struct TimedLink : MemoryLink {
            QElapsedTimer clock;
            QList<qint64> sentAt;  // nanoseconds
            void broadcast(const QByteArray& datagram) override
            {
                // All three datagrams are broadcasts, so each send passes through this override.
                // The time is taken before the base call, which keeps the cost of recording out of
                // it.
                sentAt.append(clock.nsecsElapsed());
                MemoryLink::broadcast(datagram);
            }
        } link;
        link.clock.start();
        DatagramSequence sequence(link, {{std::nullopt, "1"}, {std::nullopt, "2"}, {std::nullopt, "3"}}, 40ms);
        // The event loop is busy from 15 ms to 55 ms, so the tick due at 40 ms comes late.
        QTimer::singleShot(15ms, this, [] {
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < 40) {
            }
        });
        sequence.start();
        QTRY_VERIFY(sequence.isFinished());
        QCOMPARE(link.sentAt.size(), 3);
        const qint64 interval = 40'000'000;
        QVERIFY2(link.sentAt[1] - link.sentAt[0] >= 50'000'000, "the tick was not late; the test proves nothing");
        // With the second send at about 55 ms, a timer holding to its original grid would send the
        // third at 80 ms, a pause of 25 ms. Counting from the late send puts it at 95 ms or later.
        QVERIFY2(link.sentAt[2] - link.sentAt[1] >= interval,
                 qPrintable(QString("pause after a late tick: %1 ns").arg(link.sentAt[2] - link.sentAt[1])));
    }

    void aDeletedSequenceSendsNoMore()
    {
        MemoryLink link;
        auto sequence = std::make_unique<DatagramSequence>(
            link, QList<OutgoingDatagram>{{std::nullopt, "a"}, {std::nullopt, "b"}}, 5ms);
        sequence->start();
        sequence.reset();
        QTest::qWait(30);
        // The second datagram was due after 5 ms, well within the wait, so a tick that outlived
        // the sequence would show here as a second send.
        QCOMPARE(link.sent.size(), 1);
    }
};

// Timers need an application object with an event loop; this main makes a QCoreApplication, so no
// display is required.
QTEST_GUILESS_MAIN(DatagramSequenceTest)
#include "tst_datagram_sequence.moc"
