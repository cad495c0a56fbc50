// The window as it runs on Windows (the application object, its fonts and
// language, the real UDP link on port 8888), against devices that run
// elsewhere: tests/windows/window_e2e.sh starts them in network namespaces
// and this program under wine on Xvfb. It reads them all, writes one
// device's ID and reads it back; the script then checks the devices'
// memory. With KORVANE_WIRE_SHOT set, the window is saved there as a PNG
// once the devices are listed.
//
// KORVANE_WIRE_DEVICES: the devices' addresses, separated by spaces; the
// first is written, with the ID in KORVANE_WIRE_ID (WINE-01 by default).
#include "app/app.h"
#include "app/frm_main.h"
#include "platform/udp_link.h"
#include "platform/verified_writer.h"
#include "tests/support/window_controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;

class WindowOnWireTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        devices_ = qEnvironmentVariable("KORVANE_WIRE_DEVICES").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY2(!devices_.isEmpty(), "run through tests/windows/window_e2e.sh, which sets KORVANE_WIRE_DEVICES");
        devices_.sort();
        window().show();
        QTRY_VERIFY_WITH_TIMEOUT(App::instance()->link().isBound(), kWaitMs);
    }

    void readListsEveryDevice()
    {
        QVERIFY(read());
        QCOMPARE(rows(), devices_);
        QVERIFY(choose(devices_.first()));
        QVERIFY(!control<QLineEdit>("txtMac")->text().isEmpty());
        const QString shot = qEnvironmentVariable("KORVANE_WIRE_SHOT");
        if (!shot.isEmpty()) {
            // What the screen shows of the window, drawn by the system.
            QTest::qWait(500);
            const QRect frame = window().geometry();
            QPixmap pixmap = window().screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
            if (pixmap.isNull())
                pixmap = window().grab();
            QVERIFY(pixmap.save(shot, "PNG"));
        }
    }

    void writtenIdIsReadBack()
    {
        const QString target = devices_.first();
        const QString id = qEnvironmentVariable("KORVANE_WIRE_ID", QStringLiteral("WINE-01"));
        QVERIFY(choose(target));
        control<QLineEdit>("txtDeviceId")->setText(id);
        control<QPushButton>("btnUp")->click();
        const auto* writer = window().findChild<korvane::VerifiedWriter*>();
        QVERIFY(writer);
        QTRY_VERIFY_WITH_TIMEOUT(writer->active() == 0, kWaitMs);

        QVERIFY(read());
        QVERIFY(choose(target));
        QCOMPARE(control<QLineEdit>("txtDeviceId")->text(), id);
        if (devices_.size() > 1) {
            QVERIFY(choose(devices_.last()));
            QVERIFY(control<QLineEdit>("txtDeviceId")->text() != id);
        }
    }

private:
    static korvane::frmMain& window() { return App::instance()->mainWindow(); }

    template <class Control>
    static Control* control(const char* name)
    {
        return korvane::test::findControl<Control>(window(), name);
    }

    static bool read()
    {
        auto* button = control<QPushButton>("btnRead");
        button->click();
        return QTest::qWaitFor([button] { return button->isEnabled(); }, kWaitMs);
    }

    static QStringList rows()
    {
        QStringList texts = korvane::test::rowTexts(*control<QComboBox>("pmuBoxAddr"));
        texts.sort();
        return texts;
    }

    static bool choose(const QString& address)
    {
        return korvane::test::chooseRow(*control<QComboBox>("pmuBoxAddr"), address);
    }

    QStringList devices_;
};

} // namespace

int main(int argc, char** argv)
{
    App app(argc, argv);
    WindowOnWireTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_on_wire.moc"
