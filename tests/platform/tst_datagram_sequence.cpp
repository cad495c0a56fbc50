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
        const QStringList destinations{MemoryLink::kBroadcast, "10.0.0.1", MemoryLink::kBroadcast, "10.0.0.2"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(link.sent[i].destination, destinations[i]);
            QCOMPARE(link.sent[i].bytes, QByteArray(1, char('a' + i)));
        }
        // Nothing follows the last send.
        QTest::qWait(30);
        QCOMPARE(link.sent.size(), 4);
        QCOMPARE(finished.size(), 1);
    }

    void finishesRightAfterTheLastSend()
    {
        MemoryLink link;
        DatagramSequence sequence(link, {{std::nullopt, "a"}, {std::nullopt, "b"}}, 5ms);
        qsizetype sentWhenFinished = -1;
        connect(&sequence, &DatagramSequence::finished, this, [&] { sentWhenFinished = link.sent.size(); });
        sequence.start();
        QTRY_COMPARE(sentWhenFinished, qsizetype{2});
    }

    // A read's replies may wait for its next request: the link is told
    // when that comes, after each send but the last. Other sequences say
    // nothing, so the replies they await are handed on as they come.
    void saysWhenTheNextSendComesWhenItsRepliesMayWait_data()
    {
        QTest::addColumn<bool>("mayWait");
        QTest::addRow("replies may wait") << true;
        QTest::addRow("replies awaited") << false;
    }

    void saysWhenTheNextSendComesWhenItsRepliesMayWait()
    {
        QFETCH(bool, mayWait);
        MemoryLink link;
        DatagramSequence sequence(link, {{std::nullopt, "a"}, {std::nullopt, "b"}, {std::nullopt, "c"}}, 20ms);
        sequence.setRepliesMayWaitForTheNextSend(mayWait);
        QSignalSpy finished(&sequence, &DatagramSequence::finished);
        const auto started = std::chrono::steady_clock::now();
        sequence.start();
        QTRY_COMPARE(finished.size(), 1);
        if (!mayWait) {
            QVERIFY(link.nextSends.isEmpty());
            return;
        }
        QCOMPARE(link.nextSends.size(), 2);
        for (qsizetype i = 0; i < 2; ++i) {
            QCOMPARE(link.nextSends[i].sentBefore, i + 1);
            // Said right after the send, an interval ahead.
            QVERIFY(link.nextSends[i].when >= started + (i + 1) * 20ms);
        }
        QVERIFY(link.nextSends[0].when < link.nextSends[1].when);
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
        QCOMPARE(link.sent.size(), 1);
    }
};

QTEST_GUILESS_MAIN(DatagramSequenceTest)
#include "tst_datagram_sequence.moc"
