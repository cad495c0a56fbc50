// Two devices answering from one address (new devices all come with the same
// factory address): the window says so after a read and refuses to write
// there. And the server port is checked before anything is sent.

#include "window_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace korvane;

namespace {

// A device of the sample memory with a MAC of its own.
ParameterMemory deviceWithMac(std::uint8_t lastMacByte)
{
    // Only the last of the six MAC bytes changes, so two such devices agree in everything else,
    // including the IP address and card number.
    ParameterMemory memory = sample::memory();
    memory.bytes()[kMacOffset + 5] = lastMacByte;
    return memory;
}

// Fills the form with values that pass the checks before a write, so a test can spoil just the one
// it is about. Call it after choosing a row, because choosing overwrites these fields from the
// device's record.
void fillForm(WindowUnderTest& ui, const QString& port = "80")
{
    ui.control<QLineEdit>("txtServerPort")->setText(port);
    ui.control<QLineEdit>("txtManageCard")->setText("00BC614E");
    ui.control<QLineEdit>("txtIPaddr")->setText("198.18.1.10");
    ui.control<QLineEdit>("txtGateway")->setText("198.18.1.1");
    ui.control<QLineEdit>("txtMask")->setText("255.255.255.0");
    ui.control<QLineEdit>("txtDNS")->setText("198.18.1.1");
    ui.control<QLineEdit>("txtServerAddr")->setText("server.example.net");
    ui.control<QLineEdit>("txtDeviceId")->setText("AB12");
}

const QString kReadConflict = QStringLiteral("地址冲突：198.18.1.10、198.18.1.12\n同一地址有多台设备应答，请逐台接入后再修改。");

} // namespace

// Plays several devices by delivering replies with different contents under the same sender
// address, then checks the row's record, the messages and what was sent. The read tests press
// btnRead and wait for the button to be enabled again; the conflict message comes only some time
// after that, hence the extra waits. The write tests deliver replies without any read, choose a
// row, fill the form and press btnUp, where a refusal must leave the link's list of sent datagrams
// empty.
class WindowConflictTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around every test function and every data row, so records
    // and messages never carry over.
    void init() { ui = std::make_unique<WindowUnderTest>(); }
    void cleanup() { ui.reset(); }

    void readSaysOnceWhichAddressesAreShared()
    {
        auto* read = ui->control<QPushButton>("btnRead");
        read->click();
        // Replies are held back until two requests have gone out, so they arrive while the read is
        // under way.
        QTRY_VERIFY(ui->link.sent.size() >= 2);
        // 198.18.1.10: two MACs. 198.18.1.12: its block-0 replies were lost,
        // but one request was answered twice, differently.
        answerRead(ui->link, "198.18.1.10", deviceWithMac(0x0A));
        answerRead(ui->link, "198.18.1.11", deviceWithMac(0x0B));
        answerRead(ui->link, "198.18.1.10", deviceWithMac(0x0C));
        // Block 16 carries the IP address, so changing it makes the two replies for that block
        // differ. No MAC is known for this address; the conflict shows only in the differing
        // contents.
        auto other = sample::parameters();
        other.ip = {198, 18, 1, 12};
        answer(ui->link, "198.18.1.12", sample::memory(), {16});
        answer(ui->link, "198.18.1.12", sample::memory(other), {16});
        QVERIFY2(ui->messages.isEmpty(), "nothing is said while the read runs");

        // An enabled button marks the end of the read, but not yet the message, which gets its own
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(read->isEnabled(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ui->messages.size(), 1, 5000);
        QCOMPARE(ui->messages.first(), kReadConflict);

        // The rows stay the addresses, one each; the record keeps every MAC.
        auto* rows = ui->control<QComboBox>("pmuBoxAddr");
        // Replies came from five devices but from only three addresses, hence three rows.
        QCOMPARE(rows->count(), 3);
        QCOMPARE(rows->itemText(0), QStringLiteral("198.18.1.10"));
        const DeviceRow& shared = ui->window->devices().at(0);
        QVERIFY(shared.conflict());
        // The vectors are compared element by element, so the order of the MACs counts as well.
        QCOMPARE(shared.macs(), (std::vector<std::string>{"02:4B:56:12:01:0A", "02:4B:56:12:01:0C"}));
        QVERIFY(!ui->window->devices().at(1).conflict());

        // Leaves time for a second message, which would show that the conflict is reported more
        // than once.
        QTest::qWait(1500);
        QCOMPARE(ui->messages.size(), 1);
    }

    void readWithoutConflictSaysNothing()
    {
        auto* read = ui->control<QPushButton>("btnRead");
        read->click();
        answerRead(ui->link, "198.18.1.10", deviceWithMac(0x0A));
        answerRead(ui->link, "198.18.1.11", deviceWithMac(0x0B));
        answerRead(ui->link, "198.18.1.10", deviceWithMac(0x0A));  // heard twice alike: one device
        QTRY_VERIFY_WITH_TIMEOUT(read->isEnabled(), 10000);
        // The message would come after the button is enabled again, so checking at once could pass
        // too early.
        QTest::qWait(1500);
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messages.join('|')));
    }

    void aNewReadForgetsTheConflictsOfTheLast()
    {
        auto* read = ui->control<QPushButton>("btnRead");
        read->click();
        answer(ui->link, "198.18.1.10", deviceWithMac(0x0A), {0});
        answer(ui->link, "198.18.1.10", deviceWithMac(0x0B), {0});
        // The first read is over here, but its conflict message is still pending.
        QTRY_VERIFY_WITH_TIMEOUT(read->isEnabled(), 10000);
        // Pressed again before the first read's conflicts were said.
        read->click();
        answer(ui->link, "198.18.1.10", deviceWithMac(0x0A), {0});
        QTRY_VERIFY_WITH_TIMEOUT(read->isEnabled(), 10000);
        // Long enough for the pending message of the first read to appear if the second had not
        // cancelled it.
        QTest::qWait(1500);
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messages.join('|')));
        // The row now knows one MAC only: the second read started its record afresh instead of
        // adding to the old one.
        QVERIFY(!ui->window->devices().at(0).conflict());
    }

    void writeToASharedAddressSendsNothing()
    {
        answer(ui->link, "198.18.1.10", deviceWithMac(0x0A), {0, 16});
        answer(ui->link, "198.18.1.11", deviceWithMac(0x0B), {0, 16});
        // A differing block 0 is enough for a conflict; the second device need not answer for
        // block 16.
        answer(ui->link, "198.18.1.10", deviceWithMac(0x0C), {0});
        ui->choose(0);
        fillForm(*ui);
        ui->control<QPushButton>("btnUp")->click();
        QCOMPARE(ui->messages, QStringList{QStringLiteral("地址冲突：198.18.1.10\n不能下发参数")});
        QVERIFY(ui->link.sent.isEmpty());

        // The device alone at its address is written as ever.
        ui->choose(1);
        // The change of row has put that device's record into the form, so the test values go in
        // again.
        fillForm(*ui);
        ui->control<QPushButton>("btnUp")->click();
        // Still the one refusal from the first attempt; the second adds none.
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(!ui->link.sent.isEmpty());
        QCOMPARE(ui->link.sent.first().destination, QStringLiteral("198.18.1.11"));
    }

    void serverPortMustBeAWholeNumberOfSixteenBits_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("sent");  // the port datagram 1 carries; -1: refused
        QTest::addRow("80") << "80" << 80;
        QTest::addRow("blanks around") << " 443 " << 443;
        QTest::addRow("0") << "0" << 0;
        QTest::addRow("65535") << "65535" << 65535;
        // 70000 - 65536 = 4464: cutting to 16 bits would set a wrong port without notice, so the
        // window must refuse instead.
        QTest::addRow("70000 would go out as 4464") << "70000" << -1;
        QTest::addRow("65536 would go out as 0") << "65536" << -1;
        QTest::addRow("empty would go out as 0") << "" << -1;
        QTest::addRow("only blanks") << "  " << -1;
        QTest::addRow("letters") << "http" << -1;
        QTest::addRow("number then letters") << "80a" << -1;
        QTest::addRow("fraction") << "80.5" << -1;
        QTest::addRow("sign") << "-1" << -1;
        // Qt's own number conversion accepts a leading plus, so it would not be enough as the
        // check.
        QTest::addRow("plus sign") << "+80" << -1;
        QTest::addRow("blank inside") << "8 0" << -1;
    }

    void serverPortMustBeAWholeNumberOfSixteenBits()
    {
        QFETCH(QString, port);
        QFETCH(int, sent);
        answer(ui->link, "198.18.1.10", deviceWithMac(0x0A), {0});
        ui->choose(0);
        fillForm(*ui, port);
        ui->control<QPushButton>("btnUp")->click();
        if (sent < 0) {
            QCOMPARE(ui->messages, QStringList{QStringLiteral("端口错误")});
            QVERIFY(ui->link.sent.isEmpty());
            // Nothing was sent, so the checks below, which take the first datagram, must not run.
            return;
        }
        QVERIFY(ui->messages.isEmpty());
        QVERIFY(!ui->link.sent.isEmpty());
        const QByteArray first = ui->link.sent.first().bytes;
        QCOMPARE(first.left(4), hexBytes("01 0D 06 00"));
        // The port goes out low byte first. For 443 (0x01BB) the bytes are BB 01, and 0xBB | 0x01
        // << 8 gives 187 + 256 = 443. The casts keep a byte of 0x80 or more from turning negative
        // where char is signed.
        QCOMPARE(quint8(first[4]) | quint8(first[5]) << 8, sent);
    }

    // Card and port are both unacceptable here, yet only the card error appears: the first failed
    // check ends the attempt.
    void cardIsCheckedBeforeThePort()
    {
        answer(ui->link, "198.18.1.10", deviceWithMac(0x0A), {0});
        ui->choose(0);
        fillForm(*ui, "70000");
        ui->control<QLineEdit>("txtManageCard")->setText("0");
        ui->control<QPushButton>("btnUp")->click();
        QCOMPARE(ui->messages, QStringList{QStringLiteral("卡号错误")});
        QVERIFY(ui->link.sent.isEmpty());
    }

private:
    std::unique_ptr<WindowUnderTest> ui;
};

QTEST_MAIN(WindowConflictTest)
#include "tst_window_conflict.moc"
