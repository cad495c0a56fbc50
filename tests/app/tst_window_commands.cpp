// The one-shot command buttons: the bytes, where they go, and the refusal
// without a chosen device.

#include "window_test_support.h"

#include <QLineEdit>
#include <QPushButton>

// Presses the one-shot command buttons of a window that talks to an in-memory link, then compares
// the datagrams recorded there and the messages shown. The table in commands_data() feeds
// commands(), which lets one device answer, selects its row or leaves it unselected, sets the plug
// text and channel, and clicks. Separate tests cover the disabled lock button and a command given
// while a parameter write is still sending. Each run builds its own window, so no row depends on
// an earlier one.
class WindowCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void commands_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("plugText");
        QTest::addColumn<int>("channelRow");
        QTest::addColumn<QString>("destination");  // empty: nothing sent
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        const QString device = sample::kAddress;
        const QString all = MemoryLink::kBroadcast;
        const QString none;
        const QString noDevice = "请选择设备地址";
        // The rarely varied values come last so that they can be defaulted. The stream below must
        // instead follow the order of the addColumn calls, because QTest matches values to columns
        // by position.
        const auto row = [](const char* name, const char* button, bool chosen, const QString& destination,
                            const char* hex, const QString& message = {}, const QString& plug = "1",
                            int channel = 0) {
            QTest::addRow("%s", name) << QString::fromLatin1(button) << chosen << plug << channel << destination
                                      << hexBytes(hex) << message;
        };

        // In the rows starting with 0C, the second byte tells the commands apart and the third
        // carries the plug or channel, or 00 where the command has neither.
        row("reboot, basic page", "btnReboot1", true, device, "0C 00 00 0D");
        row("reboot, operations page", "btnReboot2", true, device, "0C 00 00 0D");
        row("reboot without device", "btnReboot1", false, none, "", noDevice);
        row("reboot without device, operations page", "btnReboot2", false, none, "", noDevice);
        row("clear cards", "btnClearCard", true, device, "0C 01 00 0D");
        row("clear cards without device", "btnClearCard", false, none, "", noDevice);
        row("delete plug 1", "btnDelPlug", true, device, "0C 02 01 0D");
        // The fraction is cut off, not rounded: 7.9 gives 07, where rounding would give 08.
        row("delete plug 7.9", "btnDelPlug", true, device, "0C 02 07 0D", {}, "7.9");
        // Text without a number counts as 0 and is still sent; only a missing device stops this
        // command.
        row("delete plug empty", "btnDelPlug", true, device, "0C 02 00 0D", {}, "");
        row("delete plug letters", "btnDelPlug", true, device, "0C 02 00 0D", {}, "abc");
        // The &h prefix switches to hexadecimal, so 1F goes out as that byte (31 decimal).
        row("delete plug hex", "btnDelPlug", true, device, "0C 02 1F 0D", {}, "&h1F");
        // 300 is 0x12C; one byte has room for 2C (44) only.
        row("delete plug 300 keeps the low byte", "btnDelPlug", true, device, "0C 02 2C 0D", {}, "300");
        row("delete plug without device", "btnDelPlug", false, none, "", noDevice);
        // From here on the destination is the broadcast address whether or not a row is chosen, so
        // no device is needed and no refusal appears.
        row("dhcp on without device", "btnUp1", false, all, "01 0D 08 00 01");
        row("dhcp on with a device still broadcasts", "btnUp1", true, all, "01 0D 08 00 01");
        row("set channel 15", "btnSetFrequency", false, all, "0C 03 0F 0D", {}, "1", 15);
        row("set channel 0", "btnSetFrequency", true, all, "0C 03 00 0D", {}, "1", 0);
        row("set channel, second button", "btnSetUsbFrequency", false, all, "0C 03 0F 0D", {}, "1", 15);
        // Index -1 is a combo box without a current row. It is sent as channel 0, not as FF, the
        // low byte of -1.
        row("set channel without a row", "btnSetFrequency", false, all, "0C 03 00 0D", {}, "1", -1);
        row("search", "btnSearchUsb", false, all, "0C 04 00 0D");
        row("search with a device", "btnSearchUsb", true, all, "0C 04 00 0D");
        row("lock", "btnSetUsbFrequency2", true, all, "0C 05 00 0D");
    }

    void commands()
    {
        QFETCH(QString, button);
        QFETCH(bool, chosen);
        QFETCH(QString, plugText);
        QFETCH(int, channelRow);
        QFETCH(QString, destination);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);

        WindowUnderTest ui;
        // The device answers in the unchosen rows too, so the refusal is tested with a device
        // listed but not selected.
        answer(ui.link, sample::kAddress, sample::memory(), {0});
        if (chosen)
            ui.choose(0);
        ui.control<QLineEdit>("txtPlugNo")->setText(plugText);
        ui.control<QComboBox>("pmuFrequency")->setCurrentIndex(channelRow);
        // Whatever these show, the channel comes from pmuFrequency alone.
        ui.control<QComboBox>("pmuCnlFrequency")->setCurrentIndex(7);

        auto* pressed = ui.window->findChild<QPushButton*>(button);
        QVERIFY(pressed);
        // The lock button is never enabled in the program; its command is
        // checked all the same.
        pressed->setEnabled(true);
        // click() does nothing on a disabled button, so the enabling has to come first. It calls
        // the handlers directly, which lets the link be checked right away.
        pressed->click();

        // For a refused command the bytes column is not compared, which is why those rows leave it
        // empty.
        if (destination.isEmpty()) {
            QVERIFY(ui.link.sent.isEmpty());
        } else {
            QCOMPARE(ui.link.sent.size(), 1);
            QCOMPARE(ui.link.sent.first().destination, destination);
            QCOMPARE(ui.link.sent.first().bytes.toHex(' '), bytes.toHex(' '));
        }
        // Comparing the whole list also catches a surplus or repeated message.
        QCOMPARE(ui.messages, message.isEmpty() ? QStringList{} : QStringList{message});
        // A command changes nothing in the window.
        QCOMPARE(ui.control<QComboBox>("pmuBoxAddr")->currentIndex(), chosen ? 0 : -1);
        QCOMPARE(ui.control<QLineEdit>("txtPlugNo")->text(), plugText);
    }

    // click() is stopped by the disabled state, not by the hidden one: a hidden but enabled button
    // would still run its handler.
    void theLockButtonStaysDisabled()
    {
        WindowUnderTest ui;
        auto* lock = ui.control<QPushButton>("btnSetUsbFrequency2");
        lock->click();
        QVERIFY(ui.link.sent.isEmpty());
        QVERIFY(!lock->isEnabled());
        // isHidden() is used because the window is never shown here, so isVisible() would be false
        // for any control.
        QVERIFY(lock->isHidden());
    }

    void aCommandDuringAWriteGoesOutBetweenItsDatagrams()
    {
        WindowUnderTest ui;
        answer(ui.link, sample::kAddress, sample::memory(), {0, 16, 48, 64, 80});
        ui.choose(0);
        ui.control<QPushButton>("btnUp")->click();
        // The first datagram of the write leaves during the click itself; the later ones follow
        // from the event loop.
        QCOMPARE(ui.link.sent.size(), 1);
        ui.control<QPushButton>("btnReboot1")->click();
        QCOMPARE(ui.link.sent.size(), 2);
        QCOMPARE(ui.link.sent.last().bytes, hexBytes("0C 00 00 0D"));
        // Six is the five datagrams of the write plus the one command, so the command neither ends
        // the write nor replaces a part of it.
        QTRY_COMPARE_WITH_TIMEOUT(ui.link.sent.size(), 6, 10000);
    }
};

QTEST_MAIN(WindowCommandsTest)
#include "tst_window_commands.moc"
