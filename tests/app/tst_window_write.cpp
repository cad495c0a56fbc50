// "下发参数": what is checked, what is sent where, and that a write under way
// keeps to what was in the form when it was pressed.

#include "platform/datagram_sequence.h"
#include "window_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace korvane;

namespace {

struct FormTexts {
    QString port = "80";
    QString card = "00BC614E";
    QString ip = "192.168.36.105";
    QString gateway = "192.168.36.1";
    QString mask = "255.255.255.0";
    QString dns = "192.168.36.1";
    QString serverAddr = "192.168.35.58";
    QString deviceId = " AB12 ";
};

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

QList<QByteArray> bytesSentTo(const MemoryLink& link, const QString& destination)
{
    QList<QByteArray> result;
    for (const MemoryLink::Sent& sent : link.sent) {
        if (sent.destination == destination)
            result.append(sent.bytes);
    }
    return result;
}

QList<QByteArray> writeSequenceOf(const korvane::WriteParameters& parameters)
{
    QList<QByteArray> result;
    for (const auto& datagram : korvane::encodeWriteSequence(parameters))
        result.append(toByteArray(datagram));
    return result;
}

} // namespace

class WindowWriteTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ui = std::make_unique<WindowUnderTest>();
        answer(ui->link, "192.168.36.105", deviceMemory(sampleParameters()), {0});
    }
    void cleanup() { ui.reset(); }

    void writesTheFiveAreasToTheChosenDevice_data()
    {
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<bool>("tenDigit");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("serverAddr");
        QTest::addColumn<QList<QByteArray>>("expected");

        const QByteArray addresses = hexBytes("01 0D 10 00 C0 A8 24 69 C0 A8 24 01 FF FF FF 00 C0 A8 24 01");
        const QByteArray deviceId = hexBytes("01 0D 30 00 41 42 31 32 00 00 00 00 00 00 00 00 00 00 00 00");
        const QByteArray shortServer = hexBytes("01 0D 40 00 31 39 32 2E 31 36 38 2E 33 35 2E 35 38 00 00 00");
        const QByteArray noSecondHalf = hexBytes("01 0D 50 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

        QTest::addRow("hex card, dhcp off")
            << false << false << "00BC614E" << "192.168.35.58"
            << QList<QByteArray>{hexBytes("01 0D 06 00 50 00 00 00 00 00 4E 61 BC 00"), addresses, shortServer,
                                 noSecondHalf, deviceId};
        QTest::addRow("ten-digit card, dhcp on")
            << true << true << "0012345678" << "192.168.35.58"
            << QList<QByteArray>{hexBytes("01 0D 06 00 50 00 01 00 00 00 4E 61 BC 00"), addresses, shortServer,
                                 noSecondHalf, deviceId};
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

        auto* up = ui->control<QPushButton>("btnUp");
        up->click();
        QCOMPARE(ui->link.sent.size(), 1);
        const auto* sequence = ui->window->findChild<DatagramSequence*>();
        QVERIFY(sequence);
        QCOMPARE(sequence->interval(), std::chrono::milliseconds(200));
        QVERIFY(up->isEnabled());

        QTRY_COMPARE_WITH_TIMEOUT(ui->link.sent.size(), 5, 10000);
        QCOMPARE(bytesSentTo(ui->link, "192.168.36.105"), expected);
        QVERIFY(ui->messages.isEmpty());
        QTRY_VERIFY(!ui->window->findChild<DatagramSequence*>());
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
        QTest::addRow("no device chosen") << false << false << "00BC614E" << ok << ok << "请选择设备地址";
        QTest::addRow("no device beats a bad card") << false << false << "" << ok << ok << "请选择设备地址";
        QTest::addRow("empty card") << true << false << "" << ok << ok << "卡号错误";
        QTest::addRow("card 0") << true << false << "0" << ok << ok << "卡号错误";
        QTest::addRow("card whose low 32 bits are 0") << true << false << "100000000" << ok << ok << "卡号错误";
        QTest::addRow("decimal card 0") << true << true << "0000000000" << ok << ok << "卡号错误";
        QTest::addRow("card beats a bad address") << true << false << "" << "192.168.36" << ok << "卡号错误";
        QTest::addRow("three-part IP address") << true << false << "00BC614E" << "192.168.36" << ok << "ip地址错误";
        QTest::addRow("empty IP address") << true << false << "00BC614E" << "" << ok << "ip地址错误";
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
        fill(*ui, texts);
        ui->control<QCheckBox>("chk10bit")->setChecked(tenDigit);

        ui->control<QPushButton>("btnUp")->click();

        QCOMPARE(ui->messages, QStringList{message});
        QVERIFY(ui->link.sent.isEmpty());
        QVERIFY(!ui->window->findChild<DatagramSequence*>());
        // The form keeps what the user typed.
        QCOMPARE(ui->control<QLineEdit>("txtManageCard")->text(), card);
        QCOMPARE(ui->control<QLineEdit>("txtIPaddr")->text(), ip);
    }

    void changesDuringTheWriteDoNotReachIt()
    {
        auto other = sampleParameters();
        other.ip = {10, 0, 0, 2};
        other.deviceId = "CD0034";
        other.card = 0x12345678;
        answerRead(ui->link, "192.168.36.105", deviceMemory(sampleParameters()));
        answerRead(ui->link, "10.0.0.2", deviceMemory(other));
        ui->choose(0);

        auto* up = ui->control<QPushButton>("btnUp");
        up->click();
        QCOMPARE(ui->link.sent.size(), 1);

        // Another device and an edited field while the write pauses.
        ui->choose(1);
        QCOMPARE(ui->control<QLineEdit>("txtIPaddr")->text(), QStringLiteral("10.0.0.2"));
        ui->control<QLineEdit>("txtServerAddr")->setText("changed.example.net");

        QTRY_COMPARE_WITH_TIMEOUT(ui->link.sent.size(), 5, 10000);
        QCOMPARE(bytesSentTo(ui->link, "192.168.36.105"), writeSequenceOf(sampleParameters()));
        QVERIFY(bytesSentTo(ui->link, "10.0.0.2").isEmpty());
    }

    void aSecondPressRunsASecondWrite()
    {
        auto other = sampleParameters();
        other.ip = {10, 0, 0, 2};
        other.deviceId = "CD0034";
        answerRead(ui->link, "192.168.36.105", deviceMemory(sampleParameters()));
        answerRead(ui->link, "10.0.0.2", deviceMemory(other));
        ui->choose(0);

        auto* up = ui->control<QPushButton>("btnUp");
        up->click();
        QTRY_VERIFY(ui->link.sent.size() >= 2);
        QVERIFY(ui->link.sent.size() < 5);
        QVERIFY(up->isEnabled());
        ui->choose(1);
        up->click();
        const qsizetype secondStart = ui->link.sent.size() - 1;
        QCOMPARE(ui->link.sent.at(secondStart).destination, QStringLiteral("10.0.0.2"));

        QTRY_COMPARE_WITH_TIMEOUT(ui->link.sent.size(), 10, 10000);
        QCOMPARE(bytesSentTo(ui->link, "192.168.36.105"), writeSequenceOf(sampleParameters()));
        QCOMPARE(bytesSentTo(ui->link, "10.0.0.2"), writeSequenceOf(other));
        // The two ran side by side: the first had not finished when the second began.
        QVERIFY(ui->link.sent.last().destination == "10.0.0.2"
                || ui->link.sent.at(secondStart + 1).destination == "192.168.36.105");
    }

    void aReadDuringTheWriteDoesNotRedirectIt()
    {
        ui->choose(0);
        fill(*ui, FormTexts{});
        ui->control<QPushButton>("btnUp")->click();
        ui->control<QPushButton>("btnRead")->click();
        QTRY_COMPARE_WITH_TIMEOUT(bytesSentTo(ui->link, "192.168.36.105").size(), 5, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(bytesSentTo(ui->link, MemoryLink::kBroadcast).size(), 37, 10000);
        QCOMPARE(ui->link.sent.size(), 42);
    }

private:
    std::unique_ptr<WindowUnderTest> ui;
};

QTEST_MAIN(WindowWriteTest)
#include "tst_window_write.moc"
