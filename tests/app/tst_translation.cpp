// The window in the user's language: Chinese, exactly as written, unless the
// locale asks for English; in English no Chinese is left and every caption
// still fits its control. Run at 100% and at 200% (QT_SCALE_FACTOR).

#include "app/control_table.h"
#include "app/main_menu_bar.h"
#include "form/write_check.h"
#include "form/messages.h"
#include "platform/translation.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace korvane;

namespace {

// CJK ideographs, their punctuation and the full-width forms.
bool hasChinese(const QString& text)
{
    // One match anywhere is enough, so a full-width colon (U+FF1A) or an enumeration comma
    // (U+3001) left between English words is found too, with no ideograph near it. The pattern is
    // static and so compiled once for all texts.
    static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return text.contains(chinese);
}

// A null pointer removes the variable, which is not the same as setting it to an empty string. All
// three are written on each call, so neither the shell that started the test nor an earlier call
// leaves a value behind.
void setLocale(const char* lcAll, const char* lcMessages, const char* lang)
{
    const std::pair<const char*, const char*> variables[] = {{"LC_ALL", lcAll}, {"LC_MESSAGES", lcMessages}, {"LANG", lang}};
    for (const auto& [name, value] : variables) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
}

// Every text of the window that a person reads, by where it is.
QList<std::pair<QString, QString>> visibleTexts(const frmMain& window)
{
    // These two belong to no child widget, so the loop below would miss them.
    QList<std::pair<QString, QString>> texts{{QStringLiteral("window title"), window.windowTitle()},
                                             {QStringLiteral("application name"), QCoreApplication::applicationName()}};
    // The search goes through all levels and takes hidden controls as well as the inner widgets Qt
    // makes, so the place name can be empty.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const QString where = widget->objectName();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts.append({where, label->text()});
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts.append({where, button->text()});
        // Tab captions are held by the tab widget itself, so they are asked for one by one. The
        // first tab is reported as "tab 1".
        if (const auto* panel = qobject_cast<const QTabWidget*>(widget)) {
            for (int i = 0; i < panel->count(); ++i)
                texts.append({where + QStringLiteral(" tab %1").arg(i + 1), panel->tabText(i)});
        }
        // Added for each widget, whatever its kind. An empty name does no harm, as empty text
        // holds no Chinese.
        texts.append({where + QStringLiteral(" (accessible name)"), widget->accessibleName()});
    }
    // Separators are among the actions and bring empty texts. Menu titles are read from the menus
    // in the loop below.
    for (const QAction* action : MainMenuBar::instance()->findChildren<QAction*>())
        texts.append({action->objectName(), action->text()});
    for (const QMenu* menu : MainMenuBar::instance()->findChildren<QMenu*>())
        texts.append({menu->objectName(), menu->title()});
    return texts;
}

// The messages the window can show.
QStringList messageTexts()
{
    // Left as constructed, this verdict gives the message that the device did not answer. The
    // other one has a reply and a list of fields, which gives the message that names the
    // differences.
    WriteVerdict silent;
    WriteVerdict differing;
    differing.anyReply = true;
    // Only rows with an area take part. They are gathered in layout order, then put in the order
    // in which the message names them, from the server address to the device number.
    for (const LayoutRow& row : kLayout)
        if (row.area)
            differing.differing.push_back(row.key);
    differing.differing = inSaidOrder(differing.differing);
    // chineseUnderCUtf8 compares this list by position, so a message added here needs its Chinese
    // text at the same place there. noChineseLeftInEnglish only walks through it.
    return {
        QString::fromStdString(noDeviceRefusal("").message),
        QString::fromStdString(fieldRefusal(Field::Card, "txtManageCard", "").message),
        QString::fromStdString(fieldRefusal(Field::Ip, "txtIPaddr", "").message),
        QString::fromStdString(unconfirmedMessage("192.168.36.105", silent)),
        QString::fromStdString(unconfirmedMessage("192.168.36.105", differing)),
        frmMain::bindFailedMessage(QStringLiteral("The address is protected")),
    };
}

} // namespace

// The functions share one process and run in the order they are declared. The Chinese checks come
// first, englishInstalls then changes the language, and nothing here changes it back, so the
// functions after it depend on it and cannot be moved above it or run alone.
class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    void localeChoice_data()
    {
        // In localeChoice a null and an empty byte array both turn into an empty std::string, so
        // for the function under test "unset" and "empty" are one case.
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcMessages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<bool>("english");
        QTest::addRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << false;
        QTest::addRow("LANG en_US.UTF-8") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << true;
        QTest::addRow("LANG en") << QByteArray() << QByteArray() << QByteArray("en") << true;
        QTest::addRow("LANG en_GB@euro") << QByteArray() << QByteArray() << QByteArray("en_GB@euro") << true;
        QTest::addRow("LANG zh_CN.UTF-8") << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8") << false;
        QTest::addRow("LANG C.UTF-8") << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << false;
        QTest::addRow("LANG C") << QByteArray() << QByteArray() << QByteArray("C") << false;
        QTest::addRow("LANG POSIX") << QByteArray() << QByteArray() << QByteArray("POSIX") << false;
        // The language part must be "en" as a whole: it may end there or go on with "_GB@euro",
        // but a longer word with the same start is another language.
        QTest::addRow("LANG eng is not en") << QByteArray() << QByteArray() << QByteArray("eng") << false;
        QTest::addRow("LC_MESSAGES over LANG") << QByteArray() << QByteArray("en_US.UTF-8") << QByteArray("zh_CN.UTF-8") << true;
        // The first variable with a value decides alone. LC_MESSAGES is "C" here, so the English
        // LANG below it is never consulted.
        QTest::addRow("LC_MESSAGES C over LANG en") << QByteArray() << QByteArray("C") << QByteArray("en_US.UTF-8") << false;
        QTest::addRow("LC_ALL over both") << QByteArray("zh_CN.UTF-8") << QByteArray("en_US.UTF-8") << QByteArray("en_US.UTF-8") << false;
        QTest::addRow("LC_ALL en") << QByteArray("en_US.UTF-8") << QByteArray("C") << QByteArray("C.UTF-8") << true;
        QTest::addRow("empty LC_ALL is not set") << QByteArray("") << QByteArray() << QByteArray("en_AU.UTF-8") << true;
    }

    void localeChoice()
    {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcMessages);
        QFETCH(QByteArray, lang);
        QFETCH(bool, english);
        // The values are passed as arguments and the environment is left alone, so these rows have
        // no effect on the language chosen by the tests that follow.
        QCOMPARE(localeAsksForEnglish(lcAll.toStdString(), lcMessages.toStdString(), lang.toStdString()), english);
    }

    // Runs before English is installed in this process: C.UTF-8 keeps every
    // caption byte for byte as the control table writes it.
    void chineseUnderCUtf8()
    {
        setLocale(nullptr, nullptr, "C.UTF-8");
        // The result says whether English was put in: false here, where the Chinese stays, and
        // true in englishInstalls.
        QVERIFY(!installTranslation(*QCoreApplication::instance()));
        WindowUnderTest ui;
        // A text field's caption is its content and the tab panel has two captions, so this loop
        // leaves both kinds out. The panel's tabs are compared below it.
        for (const ControlSpec& spec : controlTable()) {
            if (!spec.caption || spec.kind == ControlKind::TextField || spec.kind == ControlKind::TabPanel)
                continue;
            // If no control has the name, both casts give null, the shown text stays empty and the
            // comparison fails for any caption that is not empty.
            const auto* control = ui.window->findChild<QWidget*>(QLatin1String(spec.name));
            QString shown;
            if (const auto* label = qobject_cast<const QLabel*>(control))
                shown = label->text();
            else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
                shown = button->text();
            QCOMPARE(shown.toUtf8(), QByteArray(spec.caption));
        }
        const auto* panel = ui.control<QTabWidget>("TabPanel1");
        // The tab texts are written out here because the loop above skipped the panel.
        QCOMPARE(panel->tabText(0).toUtf8(), QByteArray("基本参数"));
        QCOMPARE(panel->tabText(1).toUtf8(), QByteArray("操作功能"));
        QCOMPARE(ui.window->windowTitle().toUtf8(), QByteArray("Korvane 设置"));
        QCOMPARE(MainMenuBar::instance()->item(QStringLiteral("EditCopy"))->text().toUtf8(), QByteArray("拷贝"));
        // Same order as in messageTexts. The last message joins the port number and the system's
        // own reason, which stays in the language it came in.
        QCOMPARE(messageTexts(),
                 (QStringList{QStringLiteral("请选择设备地址"), QStringLiteral("卡号错误"), QStringLiteral("ip地址错误"),
                              QStringLiteral("下发参数未被设备确认：192.168.36.105\n设备没有应答"),
                              QStringLiteral("下发参数未被设备确认：192.168.36.105\n不一致：服务器地址、端口、管理卡、"
                                             "DHCP、IP 地址、网关、Mask、DNS、设备编号"),
                              QStringLiteral("无法使用 UDP 端口 8888：The address is protected")}));
    }

    void englishInstalls()
    {
        setLocale(nullptr, nullptr, "en_US.UTF-8");
        // The translation goes into the one application object, which lives until the last test,
        // so windows built from here on are in English.
        QVERIFY(installTranslation(*QCoreApplication::instance()));
    }

    void noChineseLeftInEnglish()
    {
        // The menu bar was built in Chinese by the test before; a program
        // builds it once, after choosing its language.
        delete MainMenuBar::instance();
        // Built only after the old menu bar is gone. A window made earlier would have taken the
        // bar with the Chinese captions.
        WindowUnderTest ui;
        QCOMPARE(ui.window->windowTitle(), QStringLiteral("Korvane Setup"));
        // The place is put before the text in the failure message, since the text alone would not
        // tell which control to look at.
        for (const auto& [where, text] : visibleTexts(*ui.window))
            QVERIFY2(!hasChinese(text), qPrintable(where + QStringLiteral(": ") + text));
        for (const QString& message : messageTexts())
            QVERIFY2(!hasChinese(message), qPrintable(message));

        // And through the window: a write with no device chosen.
        ui.control<QPushButton>("btnUp")->click();
        // Comparing the whole list also shows that the click gave one message and no second one.
        QCOMPARE(ui.messages, QStringList{QStringLiteral("Please choose a device address")});
    }

    // Every caption, shown or hidden, fits its control in the window's font;
    // a caption that does not is cut off on screen.
    void englishCaptionsFit()
    {
        WindowUnderTest ui;
        // The window is shown before anything is measured, so that the controls have their final
        // font and style.
        QVERIFY(ui.showActive());
        // Unlike the Chinese check, this loop keeps the tab panel, because its tabs must fit as
        // well.
        for (const ControlSpec& spec : controlTable()) {
            if (!spec.caption || spec.kind == ControlKind::TextField)
                continue;
            const auto* control = ui.window->findChild<QWidget*>(QLatin1String(spec.name));
            QVERIFY(control);
            int needed = 0;
            // The room is the width in the control table, not the widget's present width, so a
            // control that had grown with its text would still be caught.
            int available = spec.geometry.width();
            QString caption;
            if (const auto* panel = qobject_cast<const QTabWidget*>(control)) {
                // All tabs side by side must fit the panel's width.
                needed = panel->tabBar()->sizeHint().width();
                caption = panel->tabText(0) + QLatin1Char('|') + panel->tabText(1);
            } else if (const auto* button = qobject_cast<const QPushButton*>(control)) {
                // A push button's size hint is never below the style's
                // smallest button, which is as wide as ours: measure the text.
                caption = button->text();
                const QStyle* style = button->style();
                // Text plus margin and frame on both sides. With a margin of 4 and a frame of 1, a
                // text of 60 px would need 60 + 8 + 2 = 70 of an 80 px button.
                needed = button->fontMetrics().horizontalAdvance(caption)
                         + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                         + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            } else {
                // For a check box the hint covers the box and the gap beside it as well as the
                // text.
                needed = control->sizeHint().width();
                if (const auto* label = qobject_cast<const QLabel*>(control))
                    caption = label->text();
                else if (const auto* box = qobject_cast<const QAbstractButton*>(control))
                    caption = box->text();
            }
            // Printed for captions that fit too, so the log shows how much room is left before a
            // wording is changed.
            qInfo("%-20s %-24s needs %3d of %3d px", spec.name, qPrintable(caption), needed, available);
            // An exact fit passes; one pixel more fails.
            QVERIFY2(needed <= available,
                     qPrintable(QStringLiteral("%1 \"%2\" needs %3 px, has %4").arg(QLatin1String(spec.name), caption)
                                    .arg(needed).arg(available)));
        }
    }
};

QTEST_MAIN(TranslationTest)
#include "tst_translation.moc"
