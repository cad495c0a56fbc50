// The parameter form: choosing a device, the two forms of the card number,
// and the default values.

#include "window_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using Offsets = QList<int>;

// The expected lists in choosingADeviceFillsTheForm_data() follow this order; a name added or
// moved here needs the same change in every row there.
const QStringList kShownFields{"txtServerAddr", "txtServerPort", "txtMac", "txtDeviceId", "txtManageCard",
                               "txtIPaddr", "txtMask", "txtGateway", "txtDNS"};

} // namespace

// Tests how the parameter form is filled and changed. Replies delivered to the link build up a
// record for each address, choosing a row copies that record into the fields, and the buttons and
// keys then work on the fields alone. Most tests use the window that init() makes anew for each
// run; those about default values build their own with a fixed date, because the generated device
// id contains the day. Except for the read in theDeviceIdLockStaysOn(), nothing here should need
// to send.
class WindowFormTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ui = std::make_unique<WindowUnderTest>(); }
    void cleanup() { ui.reset(); }

    void choosingADeviceFillsTheForm_data()
    {
        QTest::addColumn<Offsets>("blocks");
        QTest::addColumn<bool>("tenDigit");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<bool>("locked");

        // Block offsets in the device memory. As the rows below show, 0 gives port, MAC, card and
        // DHCP, 16 the four network addresses, 48 the device id, and 64 and 80 the two halves of
        // the server address.
        const Offsets all{0, 16, 48, 64, 80, 256};
        QTest::addRow("every block")
            << all << false
            << QStringList{"collector.korvane-field", "8010", "02:4B:56:12:01:0A", "KV1010100", "A1B2000A",
                           "198.18.1.10", "255.255.255.0", "198.18.1.1", "198.18.1.2"}
            << true << false;
        // The same card as above in its other form: 0xA1B2000A is 2712797194.
        QTest::addRow("every block, ten digits")
            << all << true
            << QStringList{"collector.korvane-field", "8010", "02:4B:56:12:01:0A", "KV1010100", "2712797194",
                           "198.18.1.10", "255.255.255.0", "198.18.1.1", "198.18.1.2"}
            << true << false;
        // Missing blocks are not all treated alike: the server address gets a default, the network
        // addresses stay empty, and the device id becomes QZ, which also makes its field
        // read-only.
        QTest::addRow("first block only: defaults and the QZ lock")
            << Offsets{0} << false
            << QStringList{"192.168.35.58", "8010", "02:4B:56:12:01:0A", "QZ", "A1B2000A", "", "", "", ""} << true
            << true;
        // Without block 0 the port falls back to 80 and the MAC field shows the literal text NULL.
        QTest::addRow("no first block: no dhcp, card empty")
            << Offsets{16, 48} << false
            << QStringList{"192.168.35.58", "80", "NULL", "KV1010100", "", "198.18.1.10", "255.255.255.0",
                           "198.18.1.1", "198.18.1.2"}
            << false << false;
        // With the ten-digit box checked, an unknown card is shown as ten zeros, while in
        // hexadecimal form the field stays empty.
        QTest::addRow("no first block, ten digits: zero card")
            << Offsets{16, 48} << true
            << QStringList{"192.168.35.58", "80", "NULL", "KV1010100", "0000000000", "198.18.1.10",
                           "255.255.255.0", "198.18.1.1", "198.18.1.2"}
            << false << false;
        // Block 64 holds the first 16 characters, "collector.korvan". A half-known address is
        // shown as it is; the default steps in only when neither half is known.
        QTest::addRow("server address first half only")
            << Offsets{48, 64} << false
            << QStringList{"collector.korvan", "80", "NULL", "KV1010100", "", "", "", "", ""} << false << false;
    }

    void choosingADeviceFillsTheForm()
    {
        QFETCH(Offsets, blocks);
        QFETCH(bool, tenDigit);
        QFETCH(QStringList, shown);
        QFETCH(bool, dhcp);
        QFETCH(bool, locked);

        auto parameters = sample::parameters();
        parameters.dhcp = true;  // not the box's default
        const auto memory = sample::memory(parameters);
        // Each block arrives as a reply of its own, so the record has to be put together from
        // several deliveries. The cast is needed because a brace list does not allow narrowing
        // from int.
        for (int offset : blocks)
            answer(ui->link, sample::kAddress, memory, {static_cast<std::uint16_t>(offset)});

        // Whatever the user had typed is overwritten, and a checked box cleared.
        for (const QString& name : kShownFields)
            ui->control<QLineEdit>(name.toLatin1())->setText("typed");
        // Starts from the opposite of the expected state, so a fill that forgot the box would fail
        // in every row.
        ui->control<QCheckBox>("chkDhcp")->setChecked(!dhcp);
        // Set before the row is chosen, because the fill reads this box to decide how to write the
        // card number. The fill must not change it.
        ui->control<QCheckBox>("chk10bit")->setChecked(tenDigit);
        auto* cards = ui->control<QTreeWidget>("lbxCardList");
        // An entry to watch: choosing a device must leave the card list alone.
        cards->addTopLevelItem(new QTreeWidgetItem(QStringList{"kept"}));

        ui->choose(0);

        QStringList actual;
        for (const QString& name : kShownFields)
            actual.append(ui->control<QLineEdit>(name.toLatin1())->text());
        QCOMPARE(actual, shown);
        QCOMPARE(ui->control<QCheckBox>("chkDhcp")->isChecked(), dhcp);
        QCOMPARE(ui->control<QLineEdit>("txtDeviceId")->isReadOnly(), locked);
        QCOMPARE(ui->control<QCheckBox>("chk10bit")->isChecked(), tenDigit);
        QCOMPARE(cards->topLevelItemCount(), 1);
        // The form is filled from replies already received, so choosing a row asks the device for
        // nothing.
        QVERIFY(ui->link.sent.isEmpty());
    }

    // The read-only state of the device id field works one way. An id starting with qz, in small
    // letters too, switches it on, and choosing a device with another id does not switch it off
    // again. Row 1 is therefore chosen twice, before and after the locking row: editable the first
    // time, read-only the second.
    void theDeviceIdLockStaysOn()
    {
        auto locked = sample::parameters();
        locked.deviceId = "qz0012";
        answerRead(ui->link, "10.0.0.1", sample::memory(locked));
        answerRead(ui->link, "10.0.0.2", sample::memory());
        auto* deviceId = ui->control<QLineEdit>("txtDeviceId");

        ui->choose(1);
        QVERIFY(!deviceId->isReadOnly());
        ui->choose(0);
        QCOMPARE(deviceId->text(), QStringLiteral("qz0012"));
        QVERIFY(deviceId->isReadOnly());
        ui->choose(1);
        QCOMPARE(deviceId->text(), QStringLiteral("KV1010100"));
        QVERIFY(deviceId->isReadOnly());

        // A new read does not lift it either.
        ui->control<QPushButton>("btnRead")->click();
        QVERIFY(deviceId->isReadOnly());
        QTRY_VERIFY_WITH_TIMEOUT(ui->control<QPushButton>("btnRead")->isEnabled(), 10000);
    }

    void choosingTheSelectedRowAgainShowsTheRecordAgain()
    {
        korvane::ParameterMemory memory = sample::memory();
        answerRead(ui->link, "10.0.0.1", memory);
        auto* combo = ui->control<QComboBox>("pmuBoxAddr");
        auto* port = ui->control<QLineEdit>("txtServerPort");
        auto* ip = ui->control<QLineEdit>("txtIPaddr");
        ui->choose(0);
        QCOMPARE(port->text(), QStringLiteral("8010"));

        // Typed over, and the device has since told something new.
        port->setText("81");
        ip->setText("typed");
        // The port sits in bytes 6 and 7, low byte first: 50 00 reads as 0x0050, which is 80.
        memory.bytes()[6] = 0x50;  // port 80
        memory.bytes()[7] = 0x00;
        ui->link.deliver("10.0.0.1", blockReply(memory, 0));
        // A reply updates the record only. The form keeps what the user typed until a row is
        // chosen.
        QCOMPARE(port->text(), QStringLiteral("81"));

        // The user opens the pop-up and picks the one row there is.
        QTest::qWait(10);
        // Picking the current row again changes no index, so currentIndexChanged stays silent and
        // activated is the only signal to react to. The wait before it lets the earlier change of
        // row pass, so that this activation is not taken for its second half.
        emit combo->activated(0);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(port->text(), QStringLiteral("80"));
        QCOMPARE(ip->text(), QStringLiteral("198.18.1.10"));
    }

    // A user's pick of another row raises two signals, and only the first may fill the form. Qt
    // calls slots in the order they were connected, so the slot added here runs after the window's
    // own and its mark stands until something fills the form again.
    void choosingAnotherRowFillsTheFormOnce()
    {
        answerRead(ui->link, "10.0.0.1", sample::memory());
        auto other = sample::parameters();
        other.ip = {10, 0, 0, 2};
        answerRead(ui->link, "10.0.0.2", sample::memory(other));
        auto* combo = ui->control<QComboBox>("pmuBoxAddr");
        auto* ip = ui->control<QLineEdit>("txtIPaddr");
        ui->choose(0);
        // Lets the first choice pass in the event loop, so that the signals below belong to the
        // second choice alone.
        QTest::qWait(10);

        // Marks the form right after the fill for the change of row; a second
        // fill on activation would wipe the mark.
        connect(combo, &QComboBox::currentIndexChanged, this, [ip] { ip->setText("after the fill"); });
        // What the pop-up does when the user picks another row: change, then activation.
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        QCOMPARE(ip->text(), QStringLiteral("after the fill"));
        QCOMPARE(ui->control<QLineEdit>("txtDeviceId")->text(), QStringLiteral("KV1010100"));
    }

    // A reply of four bytes is enough to list the address but holds no parameters. Choosing that
    // row must not put defaults over what was typed.
    void aRowWithoutRecordLeavesTheFormAlone()
    {
        ui->link.deliver("192.168.36.77", hexBytes("01 0A 00 00"));
        ui->control<QLineEdit>("txtIPaddr")->setText("typed");
        ui->choose(0);
        QCOMPARE(ui->control<QLineEdit>("txtIPaddr")->text(), QStringLiteral("typed"));
    }

    void clickingTheTenDigitBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("checkedBefore");
        QTest::addColumn<QString>("textAfter");

        // 0x00BC614E is 12345678, padded with zeros on the left to ten digits.
        QTest::addRow("8 hex digits to decimal") << "00BC614E" << false << "0012345678";
        QTest::addRow("eight F to the largest value") << "FFFFFFFF" << false << "4294967295";
        QTest::addRow("lower-case hex") << "00bc614e" << false << "0012345678";
        QTest::addRow("10 digits back to hex") << "0012345678" << true << "00BC614E";
        // 4294967296 is exactly 2^32, so its low 32 bits are all zero; one more gives 00000001.
        QTest::addRow("2^32 keeps the low 32 bits") << "4294967296" << true << "00000000";
        QTest::addRow("above 2^32") << "4294967297" << true << "00000001";
        // Only the exact length is converted: 8 characters when the box becomes checked, 10 when
        // it becomes unchecked. Any other length is left as typed.
        QTest::addRow("9 characters stay when checking") << "123456789" << false << "123456789";
        QTest::addRow("9 characters stay when unchecking") << "123456789" << true << "123456789";
        QTest::addRow("7 characters stay") << "1234567" << false << "1234567";
        QTest::addRow("empty stays") << "" << true << "";
        // Ten characters are taken to be in decimal form already, so checking the box has nothing
        // to convert.
        QTest::addRow("10 characters while unchecked stay") << "0012345678" << false << "0012345678";
    }

    void clickingTheTenDigitBox()
    {
        QFETCH(QString, text);
        QFETCH(bool, checkedBefore);
        QFETCH(QString, textAfter);

        auto* box = ui->control<QCheckBox>("chk10bit");
        auto* card = ui->control<QLineEdit>("txtManageCard");
        // The state is set before the text, so this change cannot convert the value under test.
        box->setChecked(checkedBefore);
        card->setText(text);
        QVERIFY(ui->showActive());
        // The click goes near the left edge, onto the indicator, because a QCheckBox reacts to its
        // indicator and text, not to its whole width.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QCOMPARE(box->isChecked(), !checkedBefore);
        QCOMPARE(card->text(), textAfter);
    }

    // 9999999999 does not fit in 32 bits. The first click gives hexadecimal 540BE3FF and the
    // second turns that back into decimal: 9999999999 - 2 * 4294967296 = 1410065407. The lost
    // upper bits do not come back.
    void roundTripKeepsTheLow32Bits()
    {
        auto* box = ui->control<QCheckBox>("chk10bit");
        auto* card = ui->control<QLineEdit>("txtManageCard");
        box->setChecked(true);
        card->setText("9999999999");
        box->click();
        box->click();
        QCOMPARE(card->text(), QStringLiteral("1410065407"));
    }

    // Return sets the box to match the length of the text, the reverse of clicking the box, which
    // converts the text. Eight characters uncheck it, ten check it, and the text stays in both
    // cases. Any other length empties the field and leaves the box as it was.
    void returnInTheCardField_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("checkedBefore");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<bool>("checkedAfter");

        QTest::addRow("8 characters uncheck") << int(Qt::Key_Return) << "00BC614E" << true << "00BC614E" << false;
        QTest::addRow("10 characters check") << int(Qt::Key_Return) << "0012345678" << false << "0012345678" << true;
        QTest::addRow("keypad Enter counts") << int(Qt::Key_Enter) << "0012345678" << false << "0012345678" << true;
        QTest::addRow("7 characters empty the field") << int(Qt::Key_Return) << "1234567" << true << "" << true;
        QTest::addRow("9 characters empty the field") << int(Qt::Key_Return) << "123456789" << false << "" << false;
        QTest::addRow("empty field stays empty") << int(Qt::Key_Return) << "" << true << "" << true;
        QTest::addRow("other keys do nothing") << int(Qt::Key_Shift) << "1234567" << false << "1234567" << false;
        QTest::addRow("Tab does nothing") << int(Qt::Key_Right) << "123456789" << true << "123456789" << true;
    }

    void returnInTheCardField()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, checkedBefore);
        QFETCH(QString, textAfter);
        QFETCH(bool, checkedAfter);

        auto* box = ui->control<QCheckBox>("chk10bit");
        auto* card = ui->control<QLineEdit>("txtManageCard");
        box->setChecked(checkedBefore);
        card->setText(text);
        QVERIFY(ui->showActive());
        // The key is meant for the card field, so it gets the focus first, as it would have when a
        // user types.
        card->setFocus();
        QTest::keyClick(card, static_cast<Qt::Key>(key));
        QCOMPARE(card->text(), textAfter);
        QCOMPARE(box->isChecked(), checkedAfter);
    }

    // Ten characters would check the box on Return; typing them alone must not, or the box would
    // change in the middle of an entry.
    void typedDigitsAreNotConvertedWithoutReturn()
    {
        auto* card = ui->control<QLineEdit>("txtManageCard");
        QVERIFY(ui->showActive());
        card->setFocus();
        QTest::keyClicks(card, "0012345678");
        QCOMPARE(card->text(), QStringLiteral("0012345678"));
        QVERIFY(!ui->control<QCheckBox>("chk10bit")->isChecked());
    }

    void defaults_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<bool>("lockedBefore");
        QTest::addColumn<QString>("deviceIdAfter");
        QTest::addColumn<bool>("focused");

        // The generated id is ZQ followed by year, month and day, with month and day padded to two
        // digits: 5 March 2024 gives 20240305.
        QTest::addRow("empty id on 5 March 2024") << QDate(2024, 3, 5) << "" << false << "ZQ20240305" << true;
        QTest::addRow("empty id on 28 December 2024") << QDate(2024, 12, 28) << "" << false << "ZQ20241228" << true;
        // An id that starts with ZQ, in either case, is kept, and the focus stays where it was. It
        // moves to the id field only when a new id has been put in.
        QTest::addRow("dated id stays") << QDate(2024, 3, 5) << "ZQ20230101" << false << "ZQ20230101" << false;
        QTest::addRow("small zq stays") << QDate(2024, 3, 5) << "zq1" << false << "zq1" << false;
        // The read-only state stops typing but not setText(), so the id is replaced while the lock
        // remains.
        QTest::addRow("locked QZ id is replaced") << QDate(2024, 3, 5) << "QZ0012" << true << "ZQ20240305" << true;
        QTest::addRow("other id is replaced") << QDate(2024, 3, 5) << "AB0012" << false << "ZQ20240305" << true;
    }

    void defaults()
    {
        QFETCH(QDate, today);
        QFETCH(QString, deviceId);
        QFETCH(bool, lockedBefore);
        QFETCH(QString, deviceIdAfter);
        QFETCH(bool, focused);

        // Built with the row's date instead of using the shared window, so the expected id does
        // not depend on the day of the run.
        WindowUnderTest dated(today);
        auto* id = dated.control<QLineEdit>("txtDeviceId");
        if (lockedBefore) {
            auto locked = sample::parameters();
            locked.deviceId = deviceId.toStdString();
            // Block 48 alone is enough, since it carries the device id that causes the lock.
            answer(dated.link, "10.0.0.1", sample::memory(locked), {48});
            dated.choose(0);
            QVERIFY(id->isReadOnly());
        }
        // Comes after the choice of a row, which would otherwise overwrite the id.
        id->setText(deviceId);
        dated.control<QCheckBox>("chkDhcp")->setChecked(true);
        dated.control<QLineEdit>("txtManageCard")->setText("00BC614E");
        dated.control<QLineEdit>("txtMac")->setText("00:1A:2B:3C:4D:5E");
        // Puts the focus somewhere else first, so the check below can tell whether the button
        // moved it.
        dated.control<QWidget>("btnRead")->setFocus();

        dated.control<QPushButton>("btnDefaultSet")->click();

        QCOMPARE(dated.control<QLineEdit>("txtDNS")->text(), QStringLiteral("192.168.36.1"));
        QCOMPARE(dated.control<QLineEdit>("txtIPaddr")->text(), QStringLiteral("192.168.36.105"));
        QCOMPARE(dated.control<QLineEdit>("txtGateway")->text(), QStringLiteral("192.168.36.1"));
        QCOMPARE(dated.control<QLineEdit>("txtMask")->text(), QStringLiteral("255.255.255.0"));
        QCOMPARE(dated.control<QLineEdit>("txtServerAddr")->text(), QStringLiteral("192.168.35.58"));
        QCOMPARE(dated.control<QLineEdit>("txtServerPort")->text(), QStringLiteral("80"));
        QCOMPARE(id->text(), deviceIdAfter);
        // The window's own focusWidget() remembers the focus even while the window is not active;
        // the application's would be null then.
        QCOMPARE(dated.window->focusWidget() == id, focused);
        QCOMPARE(id->isReadOnly(), lockedBefore);
        // Untouched.
        QVERIFY(dated.control<QCheckBox>("chkDhcp")->isChecked());
        QCOMPARE(dated.control<QLineEdit>("txtManageCard")->text(), QStringLiteral("00BC614E"));
        QCOMPARE(dated.control<QLineEdit>("txtMac")->text(), QStringLiteral("00:1A:2B:3C:4D:5E"));
        QVERIFY(dated.link.sent.isEmpty());
        QVERIFY(dated.messages.isEmpty());
    }

    // After the first press the id starts with ZQ, so the second press finds an id that it has to
    // keep.
    void pressingDefaultsTwiceKeepsTheFirstDate()
    {
        WindowUnderTest first(QDate(2024, 3, 5));
        first.control<QPushButton>("btnDefaultSet")->click();
        first.control<QPushButton>("btnDefaultSet")->click();
        QCOMPARE(first.control<QLineEdit>("txtDeviceId")->text(), QStringLiteral("ZQ20240305"));
    }

private:
    std::unique_ptr<WindowUnderTest> ui;
};

QTEST_MAIN(WindowFormTest)
#include "tst_window_form.moc"
