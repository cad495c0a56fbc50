/*
 * Checks the table that keeps one entry per IPv4 sender with its dotted text, UTF-8 form and hash.
 * of() makes the entry on the first request and returns the same one afterwards, while find() and
 * prefetchSlot() must not create any. Entries have to keep their address while the table grows,
 * until clear() drops them.
 */
#include "platform/sender_texts.h"
#include "protocol/device_list.h"

#include <QTest>

#include <vector>

using namespace korvane;

namespace {

// Builds the expected text separately from the table, highest byte first: 0xC6120101 gives
// 198.18.1.1.
QString dotted(quint32 ipv4)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ipv4 >> 24).arg((ipv4 >> 16) & 0xFF).arg((ipv4 >> 8) & 0xFF).arg(ipv4 & 0xFF);
}

} // namespace

class tst_SenderTexts : public QObject {
    Q_OBJECT
private slots:
    void eachSenderHasOneEntryThatStaysPut_data()
    {
        QTest::addColumn<std::vector<quint32>>("senders");
        std::vector<quint32> site;
        for (quint32 i = 0; i < 5000; ++i)
            site.push_back(0xC6120101u + i);  // 198.18.1.1 onwards
        QTest::addRow("a site of 5000, many times the first table") << site;
        std::vector<quint32> spread;
        // 3000 is below 4096, so no set bit is shifted out of the 32 and the values stay distinct;
        // a repeated sender would fail the check that find() returns nothing yet.
        for (quint32 i = 0; i < 3000; ++i)
            spread.push_back(i << 20);  // equal low bits: only the high ones differ
        QTest::addRow("addresses differing in their high bits only") << spread;
        // 0 and 0xFFFFFFFF must be kept like other senders, so neither value alone can mark an
        // empty slot.
        QTest::addRow("the ends of the range") << std::vector<quint32>{0u, 0xFFFFFFFFu, 1u, 0xFFFFFFFEu};
    }

    void eachSenderHasOneEntryThatStaysPut()
    {
        QFETCH(std::vector<quint32>, senders);
        SenderTexts texts;
        std::vector<const SenderText*> first;
        for (const quint32 sender : senders) {
            texts.prefetchSlot(sender);
            QVERIFY(!texts.find(sender));
            first.push_back(&texts.of(sender));
        }
        QCOMPARE(texts.size(), senders.size());
        for (std::size_t i = 0; i < senders.size(); ++i) {
            // Batches point at the entries while later senders grow the table.
            QCOMPARE(texts.find(senders[i]), first[i]);
            const SenderText& again = texts.of(senders[i]);
            QCOMPARE(&again, first[i]);
            QCOMPARE(again.text, dotted(senders[i]));
            QCOMPARE(QString::fromStdString(again.utf8), again.text);
            QCOMPARE(again.hash, DeviceList::hashOf(again.utf8));
        }
        QCOMPARE(texts.size(), senders.size());
    }

    void clearedTheyAreMadeAgain()
    {
        SenderTexts texts;
        for (quint32 i = 0; i < 300; ++i)
            texts.of(0x0A000001u + i);
        texts.clear();
        QCOMPARE(texts.size(), std::size_t(0));
        QVERIFY(!texts.find(0x0A000001u));
        // Asked for in the opposite order to the first filling, so an entry left in its old
        // position would show the wrong text.
        QCOMPARE(texts.of(0x0A000002u).text, QStringLiteral("10.0.0.2"));
        QCOMPARE(texts.of(0x0A000001u).text, QStringLiteral("10.0.0.1"));
        QCOMPARE(texts.size(), std::size_t(2));
    }

    void askingAheadBeforeAnySenderIsHarmless()
    {
        SenderTexts texts;
        texts.prefetchSlot(0x7F000001u);
        QVERIFY(!texts.find(0x7F000001u));
        QCOMPARE(texts.size(), std::size_t(0));
        QCOMPARE(texts.of(0x7F000001u).text, QStringLiteral("127.0.0.1"));
    }
};

QTEST_GUILESS_MAIN(tst_SenderTexts)
#include "tst_sender_texts.moc"
