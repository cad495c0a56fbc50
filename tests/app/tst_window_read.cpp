// "读取参数": the request sequence, what it empties, and the replies that
// come in while it runs.

#include "platform/byte_array_bridge.h"
#include "platform/datagram_sequence.h"
#include "protocol/read_block_request.h"
#include "window_test_support.h"

#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace korvane;

namespace {

// Names of the line edits that a read must leave empty. The check boxes are not in the list
// because a read keeps their state. The repaint test also uses its length as the least number of
// line edits it must find.
const QStringList kFormFields{"txtDeviceId", "txtDNS", "txtIPaddr", "txtGateway", "txtMask",
                              "txtManageCard", "txtServerAddr", "txtServerPort", "txtMac"};

// Counts the paint events of the widgets it watches.
class PaintCount : public QObject {
public:
    void watch(QWidget* widget)
    {
        // The filter sees an event before the widget does. Qt drops it when the PaintCount is
        // destroyed, so a counter local to one test leaves nothing behind on the window.
        widget->installEventFilter(this);
        counts_[widget] = 0;
    }
    // A widget that was never watched also gives 0, so a zero only means "not painted" for a
    // widget passed to watch() first.
    int of(const QWidget* widget) const { return counts_.value(widget); }

protected:
    // The cast holds because watch() is the one place that installs this filter, and it takes
    // widgets only.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++counts_[static_cast<QWidget*>(watched)];
        // False passes the event on. Returning true would swallow it, and the watched widget would
        // no longer paint.
        return false;
    }

private:
    QHash<const QWidget*, int> counts_;
};

} // namespace

class WindowReadTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() before and cleanup() after each test function, so every test gets a new
    // window and link, with an empty list of sent datagrams.
    void init() { ui = std::make_unique<WindowUnderTest>(); }
    void cleanup() { ui.reset(); }

    void readBroadcastsThe37RequestsInOrder()
    {
        auto* read = ui->control<QPushButton>("btnRead");
        read->click();

        // The first request leaves at once, the button stays off until the last.
        QCOMPARE(ui->link.sent.size(), 1);
        QVERIFY(!read->isEnabled());
        const auto* sequence = ui->window->findChild<DatagramSequence*>();
        QVERIFY(sequence);
        QCOMPARE(sequence->interval(), std::chrono::milliseconds(40));

        // The 36 pauses of 40 ms take about 1.5 s, so the 10 s limit leaves ample room on a slow
        // machine.
        QTRY_COMPARE_WITH_TIMEOUT(ui->link.sent.size(), 37, 10000);
        QVERIFY(read->isEnabled());

        QList<std::uint16_t> offsets;
        for (const MemoryLink::Sent& sent : std::as_const(ui->link.sent)) {
            QCOMPARE(sent.destination, MemoryLink::kBroadcast);
            QCOMPARE(sent.bytes.size(), 4);
            const auto offset = korvane::decodeReadBlockRequest(korvane::asBytes(sent.bytes));
            QVERIFY(offset);
            offsets.append(*offset);
        }
        // Five parameter blocks, then 32 blocks from 256 to 752: (752 - 256) / 16 + 1 = 32, and 5
        // + 32 = 37. Offset 32 and those from 96 to 240 are not requested.
        QList<std::uint16_t> expected{0, 16, 48, 64, 80};
        for (int offset = 256; offset <= 752; offset += 16)
            expected.append(static_cast<std::uint16_t>(offset));
        QCOMPARE(offsets, expected);
        // The offset follows 01 0A with its low byte first: 256 is 0x0100 and goes out as 00 01,
        // 752 is 0x02F0 and goes out as F0 02.
        QCOMPARE(ui->link.sent[0].bytes, hexBytes("01 0A 00 00"));
        QCOMPARE(ui->link.sent[5].bytes, hexBytes("01 0A 00 01"));
        QCOMPARE(ui->link.sent[36].bytes, hexBytes("01 0A F0 02"));
        // The sequence is gone once it has finished.
        QTRY_VERIFY(!ui->window->findChild<DatagramSequence*>());
        QVERIFY(ui->messages.isEmpty());
    }

    // Where the link can, it sends the read's requests after the first
    // itself, at the same pace, and the read ends when the link says the
    // last one left.
    void readLetsTheLinkSendTheRequests()
    {
        // Must be set before the click, since the click itself hands the run to the link.
        ui->link.pacing = true;
        auto* read = ui->control<QPushButton>("btnRead");
        read->click();

        QCOMPARE(ui->link.sent.size(), 1);
        QCOMPARE(ui->link.sent[0].bytes, hexBytes("01 0A 00 00"));
        QCOMPARE(ui->link.pacedRuns.size(), 1);
        const MemoryLink::PacedRun run = ui->link.pacedRuns[0];
        QCOMPARE(run.interval, std::chrono::milliseconds(40));
        QCOMPARE(run.datagrams.size(), 36);
        for (const OutgoingDatagram& datagram : run.datagrams)
            QVERIFY(!datagram.destination);
        // Index 4 of the run is index 5 of the whole read, because the first request left outside
        // the run. So this is offset 256 again, and index 35 is the last request.
        QCOMPARE(run.datagrams[4].bytes, hexBytes("01 0A 00 01"));
        QCOMPARE(run.datagrams[35].bytes, hexBytes("01 0A F0 02"));

        // A report of 20 datagrams that is not marked as finished must not end the read.
        ui->link.reportPaced(run.run, 20, false);
        QVERIFY(!read->isEnabled());
        ui->link.reportPaced(run.run, 36, true);
        QVERIFY(read->isEnabled());
        QTRY_VERIFY(!ui->window->findChild<DatagramSequence*>());
        // Still one datagram: the window must not also send by itself what it gave to the link.
        QCOMPARE(ui->link.sent.size(), 1);
        // Looked up in the link again, because run above is a copy taken before the reports.
        // Removing the finished sequence must not stop a run that has ended normally.
        QVERIFY(!ui->link.pacedRuns[0].stopped);
        QVERIFY(ui->messages.isEmpty());
    }

    void readEmptiesTheFormTheDevicesAndTheCardList()
    {
        auto dhcp = sample::parameters();
        dhcp.dhcp = true;
        // DHCP is switched on in the sample so that choosing the device ticks the box. The check
        // after the read then shows a kept state and not just the default.
        answerRead(ui->link, sample::kAddress, sample::memory(dhcp));
        ui->link.deliver("198.18.1.11", hexBytes("01 0A 00 00"));
        ui->choose(0);
        QCOMPARE(ui->control<QLineEdit>("txtIPaddr")->text(), QStringLiteral("198.18.1.10"));
        QVERIFY(ui->control<QCheckBox>("chkDhcp")->isChecked());
        ui->control<QCheckBox>("chk10bit")->setChecked(true);
        auto* cards = ui->control<QTreeWidget>("lbxCardList");
        cards->addTopLevelItem(new QTreeWidgetItem(QStringList{"1", "2", "3", "4", "5"}));

        // The checks below follow without returning to the event loop, so the emptying has to
        // happen within the click.
        ui->control<QPushButton>("btnRead")->click();

        for (const QString& name : kFormFields)
            QVERIFY2(ui->control<QLineEdit>(name.toLatin1())->text().isEmpty(), qPrintable(name));
        QCOMPARE(ui->control<QComboBox>("pmuBoxAddr")->count(), 0);
        QCOMPARE(ui->window->devices().size(), std::size_t{0});
        QCOMPARE(cards->topLevelItemCount(), 0);
        // The check boxes keep their state.
        QVERIFY(ui->control<QCheckBox>("chkDhcp")->isChecked());
        QVERIFY(ui->control<QCheckBox>("chk10bit")->isChecked());
        // Lets the read come to its end before cleanup() destroys the window.
        QTRY_VERIFY_WITH_TIMEOUT(ui->control<QPushButton>("btnRead")->isEnabled(), 10000);
    }

    // A field emptied that was empty is repainted all the same: a read on a
    // fresh form repaints its button, not the fields and the tab panel
    // around them.
    void aReadOfAnEmptyFormRepaintsNoField()
    {
        // A hidden widget gets no paint events, so without show() the test would pass whatever the
        // read did. The short wait lets the first paints go by before counting starts.
        ui->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(ui->window.get()));
        QTest::qWait(50);
        PaintCount paints;
        auto* read = ui->control<QPushButton>("btnRead");
        paints.watch(read);
        // Takes every line edit in the window, not only those in kFormFields.
        const QList<QLineEdit*> fields = ui->window->findChildren<QLineEdit*>();
        QVERIFY(fields.size() >= kFormFields.size());
        for (QLineEdit* field : fields)
            paints.watch(field);

        read->click();
        // The button's repaint shows that painting has taken place since the click. Only then does
        // a count of 0 for the fields mean anything.
        QTRY_VERIFY(paints.of(read) > 0);
        for (QLineEdit* field : fields)
            QVERIFY2(paints.of(field) == 0, qPrintable(field->objectName()));
    }

    void repliesDuringTheReadAreListed()
    {
        auto* read = ui->control<QPushButton>("btnRead");
        auto* devices = ui->control<QComboBox>("pmuBoxAddr");
        read->click();
        // Let the sequence run a few steps through the event loop.
        QTRY_VERIFY(ui->link.sent.size() >= 3);

        const auto memory = sample::memory();
        answer(ui->link, "192.168.36.105", memory, {0, 16});
        ui->link.deliver("192.168.36.77", hexBytes("01 0A 00 00"));  // another copy of the program
        answer(ui->link, "192.168.36.106", memory, {0});

        // Makes sure the replies came in while the read was still running; otherwise the test
        // would prove nothing about that case.
        QVERIFY(ui->link.sent.size() < 37);
        QVERIFY(!read->isEnabled());
        // Rows stand in order of arrival, not of address: .105, .77, .106. The sender of a read
        // request gets a row too, but without a record.
        QCOMPARE(devices->count(), 3);
        QCOMPARE(devices->itemText(0), QStringLiteral("192.168.36.105"));
        QCOMPARE(devices->itemText(1), QStringLiteral("192.168.36.77"));
        QCOMPARE(devices->itemText(2), QStringLiteral("192.168.36.106"));
        QVERIFY(!ui->window->devices().at(1).record);
        QVERIFY(ui->window->devices().at(0).record->settings.ip);

        // Rows that replies add choose no device: the form stays empty.
        QCOMPARE(devices->currentIndex(), -1);
        QVERIFY(ui->control<QLineEdit>("txtServerAddr")->text().isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(ui->link.sent.size(), 37, 10000);
        QVERIFY(read->isEnabled());
        // Replies after the last request still come in.
        answer(ui->link, "192.168.36.107", memory, {0});
        QCOMPARE(devices->count(), 4);
    }

    void aNewReadForgetsSilentDevices()
    {
        const auto memory = sample::memory();
        answerRead(ui->link, "192.168.36.105", memory);
        answerRead(ui->link, "192.168.36.106", memory);
        // The click drops both rows. Only .106 answers afterwards, so .105 must not come back from
        // the earlier read.
        ui->control<QPushButton>("btnRead")->click();
        answer(ui->link, "192.168.36.106", memory, {0});
        auto* devices = ui->control<QComboBox>("pmuBoxAddr");
        QCOMPARE(devices->count(), 1);
        QCOMPARE(devices->itemText(0), QStringLiteral("192.168.36.106"));
        QTRY_VERIFY_WITH_TIMEOUT(ui->control<QPushButton>("btnRead")->isEnabled(), 10000);
    }

    void aChosenDeviceStaysChosenWhileRowsAreAdded()
    {
        const auto memory = sample::memory();
        answer(ui->link, "192.168.36.105", memory, {0});
        answer(ui->link, "192.168.36.106", memory, {0});
        ui->choose(1);
        QCOMPARE(ui->control<QLineEdit>("txtMac")->text(), QStringLiteral("02:4B:56:12:01:0A"));
        // No device sends this text, so a reply that refilled the field would be noticed.
        ui->control<QLineEdit>("txtMac")->setText("changed by nobody");
        answer(ui->link, "192.168.36.107", memory, {0, 16});
        auto* devices = ui->control<QComboBox>("pmuBoxAddr");
        QCOMPARE(devices->currentIndex(), 1);
        // The form is filled by a choice only, never by a reply.
        QCOMPARE(ui->control<QLineEdit>("txtMac")->text(), QStringLiteral("changed by nobody"));
    }

    void everyRowHoldsItsOwnRecord()
    {
        auto second = sample::parameters();
        second.ip = {10, 0, 0, 2};
        answerRead(ui->link, "10.0.0.1", sample::memory());
        answerRead(ui->link, "10.0.0.2", sample::memory(second));
        ui->choose(1);
        QCOMPARE(ui->control<QLineEdit>("txtIPaddr")->text(), QStringLiteral("10.0.0.2"));
        ui->choose(0);
        QCOMPARE(ui->control<QLineEdit>("txtIPaddr")->text(), QStringLiteral("198.18.1.10"));
        // 128 entries of four bytes fill 512 bytes, as much as the 32 blocks of 16 that a read
        // requests from offset 256 on.
        QCOMPARE(ui->window->devices().at(0).record->cardList->size(), std::size_t{128});
    }

    void aBatchListsItsNewSendersInOrderAndKeepsTheChoice()
    {
        const auto memory = sample::memory();
        answer(ui->link, "10.0.0.1", memory, {0});
        ui->choose(0);
        // Devices answering one request together: a known one, two new ones
        // (one of them twice), a host that is no device.
        ui->link.deliver({{"10.0.0.3", blockReply(memory, 16)},
                          {"10.0.0.1", blockReply(memory, 16)},
                          {"10.0.0.2", blockReply(memory, 16)},
                          {"10.0.0.9", hexBytes("01 0A 00 00")},
                          {"10.0.0.3", blockReply(memory, 0)}});
        auto* devices = ui->control<QComboBox>("pmuBoxAddr");
        QCOMPARE(devices->count(), 4);
        QCOMPARE(devices->itemText(1), QStringLiteral("10.0.0.3"));
        QCOMPARE(devices->itemText(2), QStringLiteral("10.0.0.2"));
        QCOMPARE(devices->itemText(3), QStringLiteral("10.0.0.9"));
        QCOMPARE(devices->currentIndex(), 0);
        const auto& rows = ui->window->devices().rows();
        QVERIFY(rows[0].record->settings.ip);
        QVERIFY(rows[1].record->mac && rows[1].record->settings.ip);
        QVERIFY(!rows[2].record->mac && rows[2].record->settings.ip);
        QVERIFY(!rows[3].record);
    }

private:
    std::unique_ptr<WindowUnderTest> ui;
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included below,
// after the class.
QTEST_MAIN(WindowReadTest)
#include "tst_window_read.moc"
