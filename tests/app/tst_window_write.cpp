// "下发参数": what is checked, what is sent where, and that a write under way
// keeps to what was in the form when it was pressed.

#include "platform/datagram_sequence.h"
#include "platform/verified_writer.h"
#include "protocol/read_block_request.h"
#include "protocol/write_block_request.h"
#include "platform/byte_array_bridge.h"
#include "protocol/byte_order.h"
#include "window_test_support.h"

#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <span>

using namespace korvane;

namespace {

// The sample device's card, DHCP and addresses; another port, server
// address and device ID.
struct FormTexts {
    // The sample device holds port 8010, so a write of these texts always changes the settings
    // area.
    QString port = "80";
    QString card = "A1B2000A";
    QString ip = "198.18.1.10";
    QString gateway = "198.18.1.1";
    QString mask = "255.255.255.0";
    QString dns = "198.18.1.2";
    QString serverAddr = "192.168.35.58";
    // The spaces are deliberate: what reaches the device and the change log is "AB12", without
    // them.
    QString deviceId = " AB12 ";
};

// Call it after choosing a device, because a choice fills the form and would overwrite these
// texts. The check boxes and the MAC field are left as they are, so DHCP and the card's number
// format come from the choice or from the test.
void fill(WindowUnderTest& ui, const FormTexts& texts)
{
    ui.control<QLineEdit>("txtServerPort")->setText(texts.port);
    ui.control<QLineEdit>("txtManageCard")->setText(texts.card);
    ui.control<QLineEdit>("txtIPaddr")->setText(texts.ip);
    ui.control<QLineEdit>("txtGateway")->setText(texts.gateway);
    ui.control<QLineEdit>("txtMask")->setText(texts.mask);
    ui.control<QLineEdit>("txtDNS")->setText(texts.dns);
    ui.control<QLineEdit>("txtServerAddr")->setText(texts.serverAddr);
    ui.control<QLineEdit>("txtDeviceId")->setText(texts.deviceId);
}

// Keeps the order of sending, which the callers compare as a whole list. Broadcasts are found
// under MemoryLink::kBroadcast.
QList<QByteArray> bytesSentTo(const MemoryLink& link, const QString& destination)
{
    QList<QByteArray> result;
    for (const MemoryLink::Sent& sent : link.sent) {
        if (sent.destination == destination)
            result.append(sent.bytes);
    }
    return result;
}

// Only the write datagrams sent to destination.
QList<QByteArray> writesSentTo(const MemoryLink& link, const QString& destination)
{
    QList<QByteArray> result;
    for (const QByteArray& bytes : bytesSentTo(link, destination)) {
        // The second byte tells the kinds apart: 0x0D is a write, 0x0A a read request. The size is
        // checked first so that a one-byte datagram is not read past its end.
        if (bytes.size() > 1 && bytes[1] == 0x0D)
            result.append(bytes);
    }
    return result;
}

// The requests a write is expected to send to read its blocks back, in the order of the offsets
// given.
QList<QByteArray> readBacksOf(std::initializer_list<std::uint16_t> offsets)
{
    QList<QByteArray> result;
    for (const std::uint16_t offset : offsets)
        result.append(toByteArray(korvane::encodeReadBlockRequest(offset)));
    return result;
}

// Expected bytes from the protocol's own encoder. Tests that use it check which values went to
// which device and in what order; the byte layout itself is pinned by the literal bytes in
// writesTheFiveAreasToTheChosenDevice.
QList<QByteArray> writeSequenceOf(const korvane::Settings& parameters)
{
    QList<QByteArray> result;
    for (const auto& datagram : korvane::encodeWriteSequence(parameters))
        result.append(toByteArray(datagram));
    return result;
}

} // namespace

// The lines of the change log under the test's own state directory.
QList<QJsonObject> changeLogLines(const QTemporaryDir& state)
{
    QList<QJsonObject> lines;
    QFile file(state.filePath("korvane/changes.jsonl"));
    // A missing file counts as an empty log, which is the state after init() has removed it.
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd()) {
        QJsonParseError error{};
        const QJsonDocument line = QJsonDocument::fromJson(file.readLine(), &error);
        // QVERIFY returns without a value, so it cannot be used in a function that returns a list.
        // qFatal ends the whole run instead; an empty line in the log would trigger it too.
        if (!line.isObject())
            qFatal("a change log line is not a JSON object: %s", qPrintable(error.errorString()));
        lines.append(line.object());
    }
    return lines;
}

class WindowWriteTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(state.isValid());
        // Set before init() creates the first window, so that the change log goes to the temporary
        // directory and not to the state directory of whoever runs the tests.
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
    }

    void init()
    {
        // The directory is shared by all tests of the run, so the log is removed each time.
        // Otherwise the line counts would include earlier tests.
        QFile::remove(state.filePath("korvane/changes.jsonl"));
        ui = std::make_unique<WindowUnderTest>();
        // Every test starts with one listed device that is not chosen yet. Only block 0 has been
        // answered, so its record has the MAC, port and card, but no IP address, server address or
        // device ID.
        answer(ui->link, sample::kAddress, sample::memory(), {0});
    }
    void cleanup() { ui.reset(); }

    void writesTheFiveAreasToTheChosenDevice_data()
    {
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<bool>("tenDigit");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("serverAddr");
        QTest::addColumn<QList<QByteArray>>("expected");

        // After 01 0D comes the offset, low byte first (10 00 is 16), then 16 bytes: IP address,
        // gateway, mask and DNS, four bytes each.
        const QByteArray addresses = hexBytes("01 0D 10 00 C6 12 01 0A C6 12 01 01 FF FF FF 00 C6 12 01 02");
        // Offset 0x30 is 48. " AB12 " from the form becomes four characters without its spaces,
        // and zeros fill the area up to 16 bytes.
        const QByteArray deviceId = hexBytes("01 0D 30 00 41 42 31 32 00 00 00 00 00 00 00 00 00 00 00 00");
        const QByteArray shortServer = hexBytes("01 0D 40 00 31 39 32 2E 31 36 38 2E 33 35 2E 35 38 00 00 00");
        // The second half, at offset 80, is sent even when it is all zeros. The sample's
        // "collector.korvane-field" runs on into it with "e-field", which would otherwise remain
        // behind the new address.
        const QByteArray noSecondHalf = hexBytes("01 0D 50 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

        // The settings area starts at offset 6 and has ten bytes: port 80 as 50 00, four bytes of
        // which the first is the DHCP switch, then the card with its low byte first, 0x00BC614E as
        // 4E 61 BC 00.
        QTest::addRow("hex card, dhcp off")
            << false << false << "00BC614E" << "192.168.35.58"
            << QList<QByteArray>{hexBytes("01 0D 06 00 50 00 00 00 00 00 4E 61 BC 00"), addresses, shortServer,
                                 noSecondHalf, deviceId};
        // The same card as in the row above, typed in decimal: 12345678 is 0x00BC614E. Apart from
        // the DHCP byte, which is now 01, the bytes must be equal.
        QTest::addRow("ten-digit card, dhcp on")
            << true << true << "0012345678" << "192.168.35.58"
            << QList<QByteArray>{hexBytes("01 0D 06 00 50 00 01 00 00 00 4E 61 BC 00"), addresses, shortServer,
                                 noSecondHalf, deviceId};
        // 20 characters are split after the 16th: "abcdefghijklmnop" goes to offset 64, "qrst"
        // with 12 zeros to offset 80. FFFFFFFF is the largest card that fits into its four bytes.
        QTest::addRow("20-character server address")
            << false << false << "FFFFFFFF" << "abcdefghijklmnopqrst"
            << QList<QByteArray>{hexBytes("01 0D 06 00 50 00 00 00 00 00 FF FF FF FF"), addresses,
                                 hexBytes("01 0D 40 00") + QByteArray("abcdefghijklmnop"),
                                 hexBytes("01 0D 50 00") + QByteArray("qrst") + QByteArray(12, '\0'), deviceId};
    }

    void writesTheFiveAreasToTheChosenDevice()
    {
        QFETCH(bool, dhcp);
        QFETCH(bool, tenDigit);
        QFETCH(QString, card);
        QFETCH(QString, serverAddr);
        QFETCH(QList<QByteArray>, expected);

        ui->choose(0);
        FormTexts texts;
        texts.card = card;
        texts.serverAddr = serverAddr;
        fill(*ui, texts);
        ui->control<QCheckBox>("chkDhcp")->setChecked(dhcp);
        ui->control<QCheckBox>("chk10bit")->setChecked(tenDigit);

        // The emulated device stores the writes and answers the read-backs. Without it the write
        // could not be confirmed.
        ui->link.add(sample::kAddress, sample::memory());

        auto* up = ui->control<QPushButton>("btnUp");
        up->click();
        // The first write leaves within the click; the others follow from the event loop.
        QCOMPARE(ui->link.sent.size(), 1);
        const auto* writer = ui->window->findChild<korvane::VerifiedWriter*>();
        QVERIFY(writer);
        QCOMPARE(writer->active(), 1);
        QCOMPARE(writer->timing().writeInterval, korvane::kWriteInterval);
        QCOMPARE(writer->timing().writeInterval, std::chrono::milliseconds(200));
        QCOMPARE(writer->timing().readInterval, std::chrono::milliseconds(40));
        // Unlike the read button, this one stays on, so a second write can be started while the
        // first is running.
        QVERIFY(up->isEnabled());
        // A write does not use the sequence class of a read, so looking for a DatagramSequence
        // finds reads only.
        QVERIFY(!ui->window->findChild<DatagramSequence*>());

        QTRY_COMPARE_WITH_TIMEOUT(writer->active(), 0, 10000);
        // The five writes, then the five blocks read back; confirmed, so nothing more and no message.
        QCOMPARE(bytesSentTo(ui->link, sample::kAddress), expected + readBacksOf({0, 16, 48, 64, 80}));
        // Five writes and five read-backs make ten, so nothing went to any other destination.
        QCOMPARE(ui->link.sent.size(), 10);
        QVERIFY(ui->messages.isEmpty());
    }

    void writeThatIsNotConfirmedSaysWhy_data()
    {
        QTest::addColumn<bool>("storesWrites");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("writes");
        // Resent are only the areas that did not read back as written: the
        // settings, both server address halves and the device ID here.
        QTest::addRow("device ignores the writes")
            << false << true << "下发参数未被设备确认：198.18.1.10\n不一致：服务器地址、端口、设备编号" << 5 + 3 * 4;
        // With no answer at all, no area can be confirmed, so all five are resent in each round: 5
        // + 3 * 5 = 20 writes.
        QTest::addRow("device does not answer")
            << true << false << "下发参数未被设备确认：198.18.1.10\n设备没有应答" << 5 + 3 * 5;
    }

    void writeThatIsNotConfirmedSaysWhy()
    {
        QFETCH(bool, storesWrites);
        QFETCH(bool, answers);
        QFETCH(QString, message);
        QFETCH(int, writes);
        // The two flags are independent: a device that ignores writes still answers with its old
        // memory, while a silent one stores the writes and says nothing.
        korvane::emulator::DeviceBehaviour behaviour;
        behaviour.ignoresWrites = !storesWrites;
        behaviour.silent = !answers;
        ui->link.add(sample::kAddress, sample::memory(), behaviour);

        ui->choose(0);
        fill(*ui, FormTexts{});  // port, server address and device ID differ from the device's
        ui->control<QPushButton>("btnUp")->click();
        QTRY_COMPARE_WITH_TIMEOUT(ui->messages.size(), 1, 15000);
        QCOMPARE(ui->messages.first(), message);
        QVERIFY(ui->control<QPushButton>("btnUp")->isEnabled());
        QVERIFY(ui->control<QPushButton>("btnRead")->isEnabled());
        // The first try and three rounds of resending, each area read back after its write.
        QCOMPARE(writesSentTo(ui->link, sample::kAddress).size(), writes);
        // One read-back for every write, so 34 datagrams for the first row and 40 for the second.
        QCOMPARE(bytesSentTo(ui->link, sample::kAddress).size(), 2 * writes);
        // Gives a second message time to turn up, which the wait for the first one would miss.
        QTest::qWait(300);
        QCOMPARE(ui->messages.size(), 1);

        const auto lines = changeLogLines(state);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0]["verdict"].toString(), "unconfirmed");
        // The log holds the same text the user saw, line break included.
        QCOMPARE(lines[0]["message"].toString(), message);
    }

    void aConfirmedWriteLeavesOneLineWithMacAndBeforeAfter()
    {
        const auto device = ui->link.add(sample::kAddress, sample::memory());
        // A full read, because the log can only give "before" values for what the record holds,
        // and init() delivered no more than block 0.
        answerRead(ui->link, sample::kAddress, device->memory());
        ui->choose(0);
        fill(*ui, FormTexts{});
        ui->control<QPushButton>("btnUp")->click();
        QTRY_COMPARE_WITH_TIMEOUT(ui->window->findChild<korvane::VerifiedWriter*>()->active(), 0, 10000);
        QVERIFY(ui->messages.isEmpty());

        const auto lines = changeLogLines(state);
        QCOMPARE(lines.size(), 1);
        // A copy, from which time, host and user are removed. They differ from run to run or
        // machine to machine; once they are gone, the rest can be compared as a whole.
        QJsonObject line = lines[0];
        QVERIFY(QDateTime::fromString(line.take("time").toString(), Qt::ISODate).isValid());
        QVERIFY(line.contains("user"));
        QCOMPARE(line.take("host").toString(), QSysInfo::machineHostName());
        line.remove("user");
        // Only what the write changed: the device held the same card, DHCP and addresses.
        const auto expected = QJsonDocument::fromJson(R"({
            "program": "window", "action": "write", "device": "198.18.1.10", "mac": "02:4B:56:12:01:0A",
            "fields": {
                "serverAddr": {"before": "collector.korvane-field", "after": "192.168.35.58"},
                "serverPort": {"before": 8010, "after": 80},
                "deviceId": {"before": "KV1010100", "after": "AB12"}
            },
            "verdict": "confirmed"})");
        // Comparing the whole object also catches surplus entries, such as a field logged although
        // it did not change.
        QCOMPARE(line, expected.object());
    }

    void aSupersededWriteIsALineOfItsOwn()
    {
        ui->link.add(sample::kAddress, sample::memory());
        ui->choose(0);
        fill(*ui, FormTexts{});
        ui->control<QPushButton>("btnUp")->click();
        // Pressed again before the event loop runs, so the first write has sent only its first
        // datagram. A new write to the same device takes its place, and the replaced one is logged
        // first.
        ui->control<QPushButton>("btnUp")->click();
        QTRY_COMPARE_WITH_TIMEOUT(ui->window->findChild<korvane::VerifiedWriter*>()->active(), 0, 10000);
        const auto lines = changeLogLines(state);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0]["verdict"].toString(), "superseded");
        QCOMPARE(lines[1]["verdict"].toString(), "confirmed");
    }

    void rebootAndDhcpOnSentAreLines()
    {
        ui->control<QPushButton>("btnReboot1")->click();  // no device chosen: nothing sent, no line
        ui->choose(0);
        ui->control<QPushButton>("btnReboot2")->click();
        // This request goes to all devices, so its line names "broadcast" as the device, although
        // row 0 is chosen.
        ui->control<QPushButton>("btnUp1")->click();
        const auto lines = changeLogLines(state);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0]["action"].toString(), "reboot");
        QCOMPARE(lines[0]["device"].toString(), sample::kAddress);
        QCOMPARE(lines[0]["mac"].toString(), "02:4B:56:12:01:0A");
        QCOMPARE(lines[0]["verdict"].toString(), "sent");
        QCOMPARE(lines[1]["action"].toString(), "dhcp-on");
        QCOMPARE(lines[1]["device"].toString(), "broadcast");
        // The key has to be there with a null value. For a missing key the lookup gives an
        // undefined value, and isNull() is false for that.
        QVERIFY(lines[1]["mac"].isNull());
    }

    void readBackRepliesUpdateTheRecordShownOnTheNextChoice()
    {
        ui->link.add(sample::kAddress, sample::memory());
        auto* combo = ui->control<QComboBox>("pmuBoxAddr");
        ui->choose(0);
        fill(*ui, FormTexts{});
        ui->control<QPushButton>("btnUp")->click();
        const auto* writer = ui->window->findChild<korvane::VerifiedWriter*>();
        QTRY_COMPARE_WITH_TIMEOUT(writer->active(), 0, 10000);
        QVERIFY(ui->messages.isEmpty());

        // The record was filled by the read-back replies alone: init() delivered block 0 with port
        // 8010 and no texts, and no read has run since.
        const auto& record = *ui->window->devices().at(0).record;
        QCOMPARE(record.settings.serverPort, std::optional<std::uint16_t>(80));
        // Block 0 read back with the new port is the written device, not a second one.
        QVERIFY(!ui->window->devices().at(0).conflict());
        QCOMPARE(shownText(record.settings.serverAddr), std::optional<std::string>("192.168.35.58"));
        QCOMPARE(shownText(record.settings.deviceId), std::optional<std::string>("AB12"));

        // The form is left alone until the user chooses the device again.
        auto* port = ui->control<QLineEdit>("txtServerPort");
        // A text that neither the device nor the earlier write has, so it shows whether the form
        // was filled again.
        port->setText("81");
        QCOMPARE(port->text(), QStringLiteral("81"));
        // Row 0 is already the current one, so setting the index would change nothing. The signal
        // stands for the user picking the same row again.
        emit combo->activated(0);
        QCOMPARE(port->text(), QStringLiteral("80"));
        QCOMPARE(ui->control<QLineEdit>("txtDeviceId")->text(), QStringLiteral("AB12"));
    }

    void refusedWritesSendNothing_data()
    {
        QTest::addColumn<bool>("chooseDevice");
        QTest::addColumn<bool>("tenDigit");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("dns");
        QTest::addColumn<QString>("message");

        const QString ok = "192.168.36.1";
        // The rows also fix the order of the checks: first the device, then the card, then the
        // addresses. Only the first failure is reported.
        QTest::addRow("no device chosen") << false << false << "00BC614E" << ok << ok << "请选择设备地址";
        QTest::addRow("no device beats a bad card") << false << false << "" << ok << ok << "请选择设备地址";
        QTest::addRow("empty card") << true << false << "" << ok << ok << "卡号错误";
        QTest::addRow("card 0") << true << false << "0" << ok << ok << "卡号错误";
        // Read as hex this is 2 to the power of 32. It is not 0, but its low 32 bits are, and
        // those are all a card has room for.
        QTest::addRow("card whose low 32 bits are 0") << true << false << "100000000" << ok << ok << "卡号错误";
        QTest::addRow("decimal card 0") << true << true << "0000000000" << ok << ok << "卡号错误";
        QTest::addRow("card beats a bad address") << true << false << "" << "192.168.36" << ok << "卡号错误";
        QTest::addRow("three-part IP address") << true << false << "00BC614E" << "192.168.36" << ok << "ip地址错误";
        QTest::addRow("empty IP address") << true << false << "00BC614E" << "" << ok << "ip地址错误";
        // The IP address, gateway and mask are valid here, so the check must go on past the first
        // address.
        QTest::addRow("only the DNS wrong") << true << false << "00BC614E" << ok << "192.168.36" << "ip地址错误";
    }

    void refusedWritesSendNothing()
    {
        QFETCH(bool, chooseDevice);
        QFETCH(bool, tenDigit);
        QFETCH(QString, card);
        QFETCH(QString, ip);
        QFETCH(QString, dns);
        QFETCH(QString, message);

        if (chooseDevice)
            ui->choose(0);
        FormTexts texts;
        texts.card = card;
        texts.ip = ip;
        texts.dns = dns;
        // After the choice, so that the texts under test replace what the device filled in.
        fill(*ui, texts);
        ui->control<QCheckBox>("chk10bit")->setChecked(tenDigit);

        ui->control<QPushButton>("btnUp")->click();

        // Comparing the whole list also makes sure that a form with two mistakes shows a single
        // message.
        QCOMPARE(ui->messages, QStringList{message});
        QVERIFY(ui->link.sent.isEmpty());
        QVERIFY(!ui->window->findChild<DatagramSequence*>());
        // The form keeps what the user typed.
        QCOMPARE(ui->control<QLineEdit>("txtManageCard")->text(), card);
        QCOMPARE(ui->control<QLineEdit>("txtIPaddr")->text(), ip);
    }

    void changesDuringTheWriteDoNotReachIt()
    {
        auto other = sample::parameters();
        other.ip = {10, 0, 0, 2};
        other.deviceId = "CD0034";
        other.card = 0x12345678;
        // Full reads fill both records, so each choice fills the entire form. The emulated devices
        // added below answer the write itself.
        answerRead(ui->link, sample::kAddress, sample::memory());
        answerRead(ui->link, "10.0.0.2", sample::memory(other));
        ui->link.add(sample::kAddress, sample::memory());
        ui->link.add("10.0.0.2", sample::memory(other));
        ui->choose(0);

        auto* up = ui->control<QPushButton>("btnUp");
        up->click();
        QCOMPARE(ui->link.sent.size(), 1);

        // Another device and an edited field while the write pauses.
        ui->choose(1);
        // Shows that the form really has changed by now, so the write cannot be taking its values
        // from it without failing below.
        QCOMPARE(ui->control<QLineEdit>("txtIPaddr")->text(), QStringLiteral("10.0.0.2"));
        ui->control<QLineEdit>("txtServerAddr")->setText("changed.example.net");

        QTRY_COMPARE_WITH_TIMEOUT(ui->window->findChild<korvane::VerifiedWriter*>()->active(), 0, 10000);
        // fill() is not used here: the form had the sample's own values when the button was
        // pressed, so exactly those must arrive.
        QCOMPARE(writesSentTo(ui->link, sample::kAddress), writeSequenceOf(sample::parameters()));
        QVERIFY(bytesSentTo(ui->link, "10.0.0.2").isEmpty());
        QVERIFY(ui->messages.isEmpty());
    }

    void aSecondPressRunsASecondWrite()
    {
        auto other = sample::parameters();
        other.ip = {10, 0, 0, 2};
        other.deviceId = "CD0034";
        answerRead(ui->link, sample::kAddress, sample::memory());
        answerRead(ui->link, "10.0.0.2", sample::memory(other));
        ui->link.add(sample::kAddress, sample::memory());
        // This device starts with the plain sample memory, while the list has the record of other
        // for its address. The write therefore has to change it, and its memory can be compared at
        // the end.
        const auto second = ui->link.add("10.0.0.2", sample::memory());
        ui->choose(0);

        auto* up = ui->control<QPushButton>("btnUp");
        up->click();
        // Waits until the first write is under way but not through its five writes, so that the
        // second press falls in between.
        QTRY_VERIFY(ui->link.sent.size() >= 2);
        QVERIFY(ui->link.sent.size() < 5);
        QVERIFY(up->isEnabled());
        ui->choose(1);
        up->click();
        // The click sends the second write's first datagram at once, so it is the last one in the
        // list at this point.
        const qsizetype secondStart = ui->link.sent.size() - 1;
        QCOMPARE(ui->link.sent.at(secondStart).destination, QStringLiteral("10.0.0.2"));

        QTRY_COMPARE_WITH_TIMEOUT(ui->window->findChild<korvane::VerifiedWriter*>()->active(), 0, 10000);
        QCOMPARE(writesSentTo(ui->link, sample::kAddress), writeSequenceOf(sample::parameters()));
        QCOMPARE(writesSentTo(ui->link, "10.0.0.2"), writeSequenceOf(other));
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(second->memory(), sample::memory(other));
        // The two ran side by side: the first went on after the second began.
        bool firstWentOn = false;
        // Looks for a datagram to the first device after that point. If the second press had ended
        // the first write, there would be none.
        for (qsizetype i = secondStart + 1; i < ui->link.sent.size(); ++i)
            firstWentOn = firstWentOn || ui->link.sent.at(i).destination == sample::kAddress;
        QVERIFY(firstWentOn);
    }

    void aReadDuringTheWriteDoesNotRedirectIt()
    {
        ui->link.add(sample::kAddress, sample::memory());
        ui->choose(0);
        fill(*ui, FormTexts{});
        ui->control<QPushButton>("btnUp")->click();
        // The read empties the device list and the form while the write is still running, so the
        // write must not depend on either.
        ui->control<QPushButton>("btnRead")->click();
        QTRY_COMPARE_WITH_TIMEOUT(ui->window->findChild<korvane::VerifiedWriter*>()->active(), 0, 10000);
        // Waited for separately, since the 37 requests and the write run at their own pace and
        // either may end last.
        QTRY_COMPARE_WITH_TIMEOUT(bytesSentTo(ui->link, MemoryLink::kBroadcast).size(), 37, 10000);
        QCOMPARE(writesSentTo(ui->link, sample::kAddress).size(), 5);
        // Every datagram went either to the device or to the broadcast address, so nothing was
        // sent anywhere else.
        QCOMPARE(bytesSentTo(ui->link, sample::kAddress).size() + 37, ui->link.sent.size());
        QVERIFY(ui->messages.isEmpty());
    }

    // A text the device holds in another encoding is shown with replacement
    // marks; left as shown, the write stores the bytes it was filled from.
    void textsLeftAsShownKeepTheDevicesBytes_data()
    {
        QTest::addColumn<QString>("deviceId");    // typed; empty: left as shown
        QTest::addColumn<QString>("serverAddr");  // typed; empty: left as shown
        QTest::addColumn<QByteArray>("idArea");   // memory 48-63 after the write
        QTest::addColumn<QByteArray>("serverArea");  // memory 64-95 after the write
        // None of the bytes B4 F3 CC FC forms a valid UTF-8 sequence, so each is shown as one
        // replacement mark, followed by "01". Encoding that text again would store the marks and
        // lose the original bytes.
        const QByteArray gbkId = hexBytes("B4 F3 CC FC 30 31 00 00 00 00 00 00 00 00 00 00");
        const QByteArray gbkServer = hexBytes("73 72 76 2D B7 FE 2E 65 78 61 6D 70 6C 65") + QByteArray(18, '\0');
        QTest::addRow("both left as shown") << QString() << QString() << gbkId << gbkServer;
        // Each text is treated by itself: typing a new device ID must leave the bytes of the
        // server address untouched, and the other way round in the next row.
        QTest::addRow("device ID typed anew")
            << "NEW-01" << QString() << QByteArray("NEW-01") + QByteArray(10, '\0') << gbkServer;
        QTest::addRow("server address typed anew")
            << QString() << "plain.example" << gbkId << QByteArray("plain.example") + QByteArray(19, '\0');
    }

    void textsLeftAsShownKeepTheDevicesBytes()
    {
        QFETCH(QString, deviceId);
        QFETCH(QString, serverAddr);
        QFETCH(QByteArray, idArea);
        QFETCH(QByteArray, serverArea);
        ParameterMemory held = sample::memory();
        const QByteArray gbkId = hexBytes("B4 F3 CC FC 30 31") + QByteArray(10, '\0');
        const QByteArray gbkServer = hexBytes("73 72 76 2D B7 FE 2E 65 78 61 6D 70 6C 65") + QByteArray(18, '\0');
        // Both arrays cover their whole area, zeros included (6 + 10 = 16 and 14 + 18 = 32 bytes),
        // so nothing of the sample's longer texts remains behind them.
        std::copy(gbkId.begin(), gbkId.end(), held.bytes().begin() + kDeviceIdOffset);
        std::copy(gbkServer.begin(), gbkServer.end(), held.bytes().begin() + kServerAddrOffset);
        const auto device = ui->link.add(sample::kAddress, held);
        // The record comes from the same memory the device holds, so the window has the original
        // bytes and not only the text it shows.
        answerRead(ui->link, sample::kAddress, held);
        ui->choose(0);
        QCOMPARE(ui->control<QLineEdit>("txtDeviceId")->text(), QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD01"));
        QCOMPARE(ui->control<QLineEdit>("txtServerAddr")->text(), QString::fromUtf8("srv-\uFFFD\uFFFD.example"));
        // Changes something next to the texts. The port check at the end then proves that the
        // write did arrive, even in the row where both texts stay as shown.
        ui->control<QLineEdit>("txtServerPort")->setText("9999");
        // An empty value means the field is not touched at all, not that it is cleared.
        if (!deviceId.isEmpty())
            ui->control<QLineEdit>("txtDeviceId")->setText(deviceId);
        if (!serverAddr.isEmpty())
            ui->control<QLineEdit>("txtServerAddr")->setText(serverAddr);
        ui->control<QPushButton>("btnUp")->click();
        QTRY_COMPARE_WITH_TIMEOUT(ui->window->findChild<korvane::VerifiedWriter*>()->active(), 0, 10000);
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messages.join('\n')));
        const auto memory = device->memory().bytes();
        // Compares the raw bytes in the device's memory, because two different byte strings can
        // look the same once they are shown with replacement marks.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(memory.data()) + kDeviceIdOffset, kDeviceIdAreaSize), idArea);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(memory.data()) + kServerAddrOffset, kServerAddrSize), serverArea);
        QCOMPARE(readLe16(memory, kPortOffset), 9999);
    }

private:
    // Lives as long as the test object and deletes the directory with it, so the log path stays
    // valid through all tests.
    QTemporaryDir state;
    std::unique_ptr<WindowUnderTest> ui;
};

QTEST_MAIN(WindowWriteTest)
#include "tst_window_write.moc"
