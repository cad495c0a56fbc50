// The application object: version data, the one main window and the one
// menu bar. Runs under its own main so that App is the application.

#include "app/app.h"
#include "app/app_style.h"
#include "app/frm_main.h"
#include "app/main_menu_bar.h"

#include <QComboBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QUdpSocket>
#include <QtTest>

using namespace korvane;

class AppTest : public QObject {
    Q_OBJECT
private slots:
    void versionData()
    {
        QVERIFY(App::instance());
        QCOMPARE(App::instance(), qApp);
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.0"));
        QCOMPARE(App::instance()->property("releaseStage").toString(), QStringLiteral("Development"));
    }

    void drawsWithTheStyleQtChose()
    {
        // The default here, or the one named with -style (KORVANE_TEST_STYLE
        // says which the test was started with).
        const QString expected = qEnvironmentVariable("KORVANE_TEST_STYLE", QStringLiteral("fusion"));
        const auto* style = qobject_cast<AppStyle*>(QApplication::style());
        QVERIFY(style);
        QCOMPARE(style->baseStyle()->name().toLower(), expected);
    }

    void oneMainWindowWithTheOneMenuBar()
    {
        frmMain& first = App::instance()->mainWindow();
        frmMain& second = App::instance()->mainWindow();
        QCOMPARE(&first, &second);
        QCOMPARE(first.menuBar(), static_cast<QMenuBar*>(MainMenuBar::instance()));
        // Opened: the port is bound quietly and the fixed pop-ups are filled
        // (a moment later: the window is not shown).
        QTRY_VERIFY(App::instance()->link().isBound());
        QCOMPARE(first.findChild<QComboBox*>("pmuFrequency")->count(), 16);
        QCoreApplication::processEvents();
        QVERIFY(!first.findChild<QMessageBox*>());
    }
};

int main(int argc, char** argv)
{
    // The main window's link binds a free loopback port rather than the
    // device port, and sees no adapters.
    UdpLink::Options options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        options.port = probe.localPort();
    }
    options.interfaces = [] { return QList<LocalInterface>{}; };

    App app(argc, argv, options);
    AppTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app.moc"
