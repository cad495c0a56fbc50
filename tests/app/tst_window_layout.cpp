// The window right after opening: controls, pages, tab order, menu bar and
// the pop-ups filled by the open handler.

#include "app/main_menu_bar.h"
#include "window_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <atomic>
#include <functional>
#include <utility>

using namespace korvane;

namespace {

// The parent that a control of a page must have: page 0 is the window itself.
QWidget* container(const WindowUnderTest& ui, int page)
{
    // Controls outside the tab panel sit on the central widget, since the window's own area also
    // holds the menu bar.
    if (page == 0)
        return ui.window->centralWidget();
    // Pages count from 1 in the test data and from 0 in the tab widget, so page 2 is widget(1).
    return ui.control<QTabWidget>("TabPanel1")->widget(page - 1);
}

// The text a control shows, whatever its kind. For a line edit that is its content, and for the
// tab panel all tab texts joined with "|". Combo boxes and the card list match no cast and give a
// null string, which compares equal to the "" in their rows.
QString captionOf(QWidget* control)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* field = qobject_cast<QLineEdit*>(control))
        return field->text();
    if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts.append(tabs->tabText(i));
        return texts.join(u'|');
    }
    return {};
}

// Calls back when a widget's first paint event comes.
class PaintWatch : public QObject {
public:
    // The filter works for as long as this object lives; Qt drops it when the object is destroyed.
    // What the callback refers to must therefore live at least as long as the watch.
    PaintWatch(QWidget& widget, std::function<void()> onFirstPaint) : onFirstPaint_(std::move(onFirstPaint))
    {
        widget.installEventFilter(this);
    }

protected:
    // A filter sees the event before the widget does, so the callback observes the state just
    // before the first paint is handled.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The member is emptied before the callback is called. A paint that comes later, or from
        // within the callback, finds it empty and passes by.
        if (event->type() == QEvent::Paint && onFirstPaint_)
            std::exchange(onFirstPaint_, nullptr)();
        // The base class returns false, which lets the event go on to the widget. Returning true
        // would swallow the paint.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onFirstPaint_;
};

// The names of the controls on screen on one page of the tab panel, sorted.
QStringList shownOn(const QTabWidget& tabs, int index)
{
    QStringList shown;
    // Direct children only, otherwise the inner widgets of the card list, such as its viewport,
    // would be counted as controls.
    const auto children = tabs.widget(index)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // A widget is visible only if all its parents are, so for a page that is not the current
        // one the result is empty.
        if (child->isVisible())
            shown.append(child->objectName());
    }
    shown.sort();
    return shown;
}

// Kept in sorted order, because shownOn sorts what it returns and the two lists are compared item
// by item.
const QStringList kOperationsShown{"btnReboot2", "btnUp1", "lbxCardList"};

} // namespace

// Each test function, and each data row, gets a new window from init. Tests that need a state from
// before the window is shown, another link or a hook of their own build a second frmMain beside
// it.
class WindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Date and port names are given rather than taken from the machine, so the expectations
        // hold anywhere. popupsFilledWhenOpening looks for these three ports in this order.
        ui = std::make_unique<WindowUnderTest>(QDate(2024, 3, 5), QStringList{"ttyS0", "ttyUSB0", "ttyACM0"});
        QVERIFY(ui->showActive());
    }
    // Also runs after a failed test, so the next window never exists together with this one.
    void cleanup() { ui.reset(); }

    void windowProperties()
    {
        frmMain& window = *ui->window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Korvane 设置"));
        // The 500 by 400 area excludes the menu bar. The next check places it directly below the
        // bar.
        QCOMPARE(window.centralWidget()->size(), QSize(500, 400));
        QCOMPARE(window.centralWidget()->mapTo(&window, QPoint(0, 0)).y(), window.menuBar()->height());
        // Not resizable: the window's minimum and maximum are its size.
        QCOMPARE(window.minimumSize(), window.size());
        // With minimum and maximum both equal to the present size, there is no size left to drag
        // to.
        QCOMPARE(window.maximumSize(), window.size());
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        // A window of fixed size has no use for a maximise button, so it must be absent while
        // minimise and close remain.
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(window.windowType(), Qt::Window);
    }

    void controls_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("page");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");

        // Visible and enabled default to true, so a row spells them out only where a control
        // differs. The row's name is the control's object name, which the test uses to find it.
        const auto row = [](const char* name, const char* kind, int page, QRect geometry, const QString& caption,
                            bool visible = true, bool enabled = true) {
            QTest::newRow(name) << QString::fromLatin1(kind) << page << geometry << caption << visible << enabled;
        };
        row("btnRead", "QPushButton", 0, {396, 17, 80, 21}, "读取参数");
        row("pmuBoxAddr", "QComboBox", 0, {83, 19, 301, 20}, "");
        row("Label9", "QLabel", 0, {16, 20, 65, 20}, "设备地址");
        // Rectangles on both pages are relative to the window's client area, not to the page. The
        // panel spans x 10 to 490 and y 50 to 390, so the card list at 20, 225 with size 460 by
        // 152 ends at 480, 377 and lies inside it.
        row("TabPanel1", "QTabWidget", 0, {10, 50, 480, 340}, "基本参数|操作功能");
        row("Label7", "QLabel", 1, {30, 88, 74, 20}, "服务器地址");
        row("txtServerAddr", "QLineEdit", 1, {116, 87, 272, 22}, "");
        row("Label10", "QLabel", 1, {30, 121, 74, 20}, "端口");
        row("txtServerPort", "QLineEdit", 1, {116, 120, 73, 22}, "");
        row("btnUp", "QPushButton", 1, {400, 88, 80, 20}, "下发参数");
        row("txtMac", "QLineEdit", 1, {116, 349, 185, 22}, "");
        row("Label6", "QLabel", 1, {30, 186, 74, 20}, "管理卡");
        row("txtManageCard", "QLineEdit", 1, {116, 185, 124, 22}, "");
        row("Label8", "QLabel", 1, {30, 154, 74, 20}, "设备编号");
        row("txtDeviceId", "QLineEdit", 1, {116, 153, 185, 22}, "");
        row("txtDNS", "QLineEdit", 1, {116, 315, 185, 22}, "");
        row("txtGateway", "QLineEdit", 1, {116, 284, 185, 22}, "");
        row("txtMask", "QLineEdit", 1, {116, 251, 185, 22}, "");
        row("txtIPaddr", "QLineEdit", 1, {116, 218, 185, 22}, "");
        row("Label5", "QLabel", 1, {30, 316, 74, 20}, "DNS");
        row("Label4", "QLabel", 1, {30, 284, 74, 20}, "网关");
        row("Label3", "QLabel", 1, {30, 252, 74, 20}, "Mask");
        row("Label2", "QLabel", 1, {30, 219, 74, 20}, "IP 地址");
        row("chkDhcp", "QCheckBox", 1, {313, 219, 80, 20}, "DHCP");
        // The first false in a row means that the control itself is hidden, not merely that its
        // page is at the back.
        row("btnDelPlug", "QPushButton", 2, {298, 97, 80, 20}, "清除", false);
        // For a line edit the caption column is its content. This field opens with "1" in it,
        // unlike the others.
        row("txtPlugNo", "QLineEdit", 2, {103, 96, 67, 22}, "1", false);
        row("btnUp1", "QPushButton", 2, {400, 97, 80, 20}, "DHCP ON");
        row("btnReboot2", "QPushButton", 2, {400, 129, 80, 20}, "重启");
        row("btnClearCard", "QPushButton", 2, {400, 193, 80, 20}, "清除卡号", false);
        row("lbxCardList", "QTreeWidget", 2, {20, 225, 460, 152}, "");
        row("btnSetFrequency", "QPushButton", 2, {298, 129, 80, 20}, "信道设定", false);
        row("Label11", "QLabel", 2, {30, 96, 61, 20}, "通道号", false);
        row("Label12", "QLabel", 2, {30, 129, 61, 20}, "信道道号", false);
        row("pmuFrequency", "QComboBox", 2, {103, 130, 67, 20}, "", false);
        row("pmuTtyDevcie", "QComboBox", 2, {30, 161, 164, 20}, "", false);
        row("pmuCnlFrequency", "QComboBox", 2, {206, 161, 80, 20}, "", false);
        row("btnSetUsbFrequency", "QPushButton", 2, {298, 161, 80, 20}, "信道设定", false);
        row("btnReboot1", "QPushButton", 1, {400, 121, 80, 20}, "重启");
        row("Label1", "QLabel", 1, {30, 350, 74, 20}, "MAC");
        row("btnDefaultSet", "QPushButton", 1, {400, 152, 80, 20}, "默认值");
        row("btnSearchUsb", "QPushButton", 2, {400, 162, 80, 20}, "搜索", false);
        // The only control that is disabled as well as hidden. It is also the window's default
        // button, see onlyTheHiddenLockButtonIsDefault.
        row("btnSetUsbFrequency2", "QPushButton", 2, {298, 194, 80, 20}, "锁定", false, false);
        row("TextField1", "QLineEdit", 2, {30, 192, 256, 22}, "", false);
        row("chk10bit", "QCheckBox", 1, {252, 186, 58, 20}, "10位");
    }

    void controls()
    {
        QFETCH(QString, kind);
        QFETCH(int, page);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);

        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // All matches are collected instead of the first one, so a second control with the same
        // name fails the count below.
        const auto found = ui->window->findChildren<QWidget*>(name);
        QCOMPARE(found.size(), 1);
        QWidget* control = found.first();
        // The exact class name is compared, so a subclass that declares its own Q_OBJECT would not
        // pass for its base class.
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        QCOMPARE(control->parentWidget(), container(*ui, page));
        const QWidget* client = ui->window->centralWidget();
        // mapTo adds up the offsets through the parents and needs nothing on screen, so it also
        // works for hidden controls and for the page at the back.
        QCOMPARE(QRect(control->mapTo(client, QPoint(0, 0)), control->size()), geometry);
        QCOMPARE(captionOf(control), caption);
        // isHidden tells whether the control itself was hidden. isVisible would be false for
        // everything on the second page while the first is in front.
        QCOMPARE(!control->isHidden(), visible);
        QCOMPARE(control->isEnabled(), enabled);
    }

    void pagesShowTheirControlsAtTheSameClientGeometry()
    {
        auto* tabs = ui->control<QTabWidget>("TabPanel1");
        QCOMPARE(tabs->currentIndex(), 0);
        tabs->setCurrentIndex(1);
        QTRY_VERIFY(ui->control<QPushButton>("btnUp1")->isVisible());
        const QWidget* client = ui->window->centralWidget();
        // Measured again with the page in front, as bringing it up must not move its controls.
        QCOMPARE(QRect(ui->control<QWidget>("lbxCardList")->mapTo(client, QPoint(0, 0)),
                       ui->control<QWidget>("lbxCardList")->size()),
                 QRect(20, 225, 460, 152));

        // "操作功能" shows exactly "DHCP ON", "重启" and the list box.
        QCOMPARE(shownOn(*tabs, 1), kOperationsShown);
        // Choosing the other tab must also take the first page's controls off the screen.
        QVERIFY(!ui->control<QWidget>("txtServerAddr")->isVisible());
    }

    // The operations page is built once the window has been painted; a
    // window opened on that page shows its controls all the same.
    void aWindowOpenedOnTheOperationsPageShowsItsControls()
    {
        MemoryLink link;
        // The window from init is already shown on its first page. This one lets the tab be chosen
        // before the first paint, while the page has no controls yet.
        frmMain window(link, [](const QString&) {});
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("TabPanel1"));
        tabs->setCurrentIndex(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The page is filled from the event loop, so its list is waited for before the visible
        // controls are compared.
        QTRY_VERIFY(window.findChild<QTreeWidget*>(QStringLiteral("lbxCardList")));
        QCOMPARE(shownOn(*tabs, 1), kOperationsShown);
    }

    void textFieldSettings_data()
    {
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<bool>("readOnly");
        // Taken from a new line edit: a field with no limit of its own has Qt's default, whatever
        // its value.
        const int none = QLineEdit().maxLength();
        QTest::newRow("txtServerAddr") << 32 << false << false;
        QTest::newRow("txtServerPort") << none << true << false;
        // The only read-only field of the window.
        QTest::newRow("txtMac") << none << true << true;
        QTest::newRow("txtManageCard") << none << true << false;
        QTest::newRow("txtDeviceId") << 12 << true << false;
        QTest::newRow("txtDNS") << none << false << false;
        QTest::newRow("txtGateway") << none << false << false;
        QTest::newRow("txtMask") << none << false << false;
        QTest::newRow("txtIPaddr") << none << false << false;
        QTest::newRow("txtPlugNo") << none << true << false;
        QTest::newRow("TextField1") << none << false << false;
    }

    void textFieldSettings()
    {
        QFETCH(int, maxLength);
        QFETCH(bool, centred);
        QFETCH(bool, readOnly);
        auto* field = ui->control<QLineEdit>(QTest::currentDataTag());
        QCOMPARE(field->maxLength(), maxLength);
        // Only the horizontal centre flag is tested, so the vertical alignment may be anything.
        QCOMPARE(field->alignment().testFlag(Qt::AlignHCenter), centred);
        QCOMPARE(field->isReadOnly(), readOnly);
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        QVERIFY(field->placeholderText().isEmpty());
    }

    void lengthLimitsStopTyping_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("txtServerAddr") << 32;
        QTest::newRow("txtDeviceId") << 12;
    }

    void lengthLimitsStopTyping()
    {
        QFETCH(int, limit);
        auto* field = ui->control<QLineEdit>(QTest::currentDataTag());
        field->setFocus();
        // One character more than allowed: 33 keys for a limit of 32, 13 for a limit of 12. The
        // last one must be dropped while the text before it stays.
        QTest::keyClicks(field, QString(limit + 1, u'7'));
        QCOMPARE(field->text(), QString(limit, u'7'));
    }

    void startsEmpty()
    {
        for (const char* name : {"txtServerAddr", "txtServerPort", "txtMac", "txtManageCard", "txtDeviceId", "txtDNS",
                                 "txtGateway", "txtMask", "txtIPaddr"})
            QVERIFY2(ui->control<QLineEdit>(name)->text().isEmpty(), name);
        QVERIFY(!ui->control<QCheckBox>("chkDhcp")->isChecked());
        QVERIFY(!ui->control<QCheckBox>("chk10bit")->isChecked());
        // No device has answered yet, so there is no address to offer.
        QCOMPARE(ui->control<QComboBox>("pmuBoxAddr")->count(), 0);
        QCOMPARE(ui->control<QTreeWidget>("lbxCardList")->topLevelItemCount(), 0);
        // Opening the window must not send anything by itself.
        QVERIFY(ui->link.sent.isEmpty());
        // The port is bound a moment after the window appears, hence the wait. The message list is
        // checked afterwards, when a failed bind would have had its chance to report.
        QTRY_COMPARE(ui->link.bindCount, 1);
        QVERIFY(ui->messages.isEmpty());
    }

    // The port is opened, and the operations page (not seen until its tab is
    // chosen) built, once the window is on screen; one that is never shown
    // does both a moment after it was built. Either way once.
    void thePortIsOpenedOnceAfterTheFirstPaint_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("never shown") << false;
    }

    void thePortIsOpenedOnceAfterTheFirstPaint()
    {
        QFETCH(bool, shown);
        MemoryLink link;
        // -1 stands for "not painted yet". It differs from every real count, so the wait below can
        // tell a paint that saw 0 binds from no paint at all.
        int bindsWhenPainted = -1;
        frmMain window(link, [](const QString&) {});
        // The constructor alone neither binds the port nor builds the operations page.
        QCOMPARE(link.bindCount, 0);
        // Counts the lists instead of looking for one, so a page built twice would show as 2.
        const auto cardLists = [&window] { return window.findChildren<QTreeWidget*>("lbxCardList").size(); };
        QCOMPARE(cardLists(), 0);
        if (shown) {
            qsizetype cardListsWhenPainted = -1;
            // Both counts are read inside the paint event, before the window handles it. Reading
            // them after the wait would be too late, since the bind may have happened by then.
            PaintWatch watch(window, [&] {
                bindsWhenPainted = link.bindCount;
                cardListsWhenPainted = cardLists();
            });
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY(bindsWhenPainted >= 0);
            QCOMPARE(bindsWhenPainted, 0);
            QCOMPARE(cardListsWhenPainted, 0);
            QTRY_COMPARE(link.bindCount, 1);
        } else {
            // No paint ever comes for this window, so the binding must be started by something
            // else.
            QTRY_COMPARE(link.bindCount, 1);
        }
        QCOMPARE(cardLists(), 1);
        // Sixteen rows are channels 0 to 15. A second filling would make it 32, which is why the
        // count is compared again after the wait.
        QCOMPARE(window.findChild<QComboBox*>("pmuFrequency")->count(), 16);
        // Neither the delay nor a later paint opens it again.
        window.update();
        // Gives the event loop time to handle the new paint and any timer still running. Without
        // the wait the counts would be compared before a second opening could happen.
        QTest::qWait(300);
        QCOMPARE(link.bindCount, 1);
        QCOMPARE(cardLists(), 1);
        QCOMPARE(window.findChild<QComboBox*>("pmuFrequency")->count(), 16);
        // Set up with it: the pop-up's rows are measured once for all.
        auto* rows = qobject_cast<QListView*>(window.findChild<QComboBox*>("pmuBoxAddr")->view());
        // With uniform sizes the view measures one row and uses the result for the others, so a
        // long list of devices opens without measuring each of them.
        QVERIFY(rows && rows->uniformItemSizes());
    }

    void onlyTheHiddenLockButtonIsDefault()
    {
        const auto buttons = ui->window->findChildren<QPushButton*>();
        QStringList defaults;
        for (QPushButton* button : buttons) {
            if (button->isDefault())
                defaults.append(button->objectName());
        }
        // The default button is the one that Return presses. As it is hidden and disabled, the key
        // has no button to act on.
        QCOMPARE(defaults, QStringList{"btnSetUsbFrequency2"});
    }

    void returnInAFieldPressesNoButton()
    {
        QList<QPushButton*> pressed;
        const auto buttons = ui->window->findChildren<QPushButton*>();
        // All buttons of both pages are watched, hidden ones included, so the list names whichever
        // one a key sets off.
        for (QPushButton* button : buttons)
            connect(button, &QPushButton::clicked, this, [&pressed, button] { pressed.append(button); });
        for (const char* name : {"txtServerAddr", "txtServerPort", "txtDeviceId", "txtIPaddr", "txtManageCard"}) {
            auto* field = ui->control<QLineEdit>(name);
            field->setFocus();
            // Return is the key of the main block and Enter that of the keypad. Qt gives them
            // different codes, so both are tried.
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(field, Qt::Key_Enter);
        }
        QVERIFY(pressed.isEmpty());
        // Catches a write that a field might start by itself, without any button being clicked.
        QVERIFY(ui->link.sent.isEmpty());
        QVERIFY(ui->messages.isEmpty());
    }

    void tabOrderOnTheFirstPage()
    {
        // The order is not the one seen on screen: "txtMac" near the bottom comes straight after
        // "btnUp", and "chk10bit" comes last although it stands beside "txtManageCard".
        const QStringList expected{"txtServerAddr", "txtServerPort", "btnUp", "txtMac", "txtManageCard",
                                   "txtDeviceId", "txtDNS", "txtGateway", "txtMask", "txtIPaddr",
                                   "chkDhcp", "btnReboot1", "btnDefaultSet", "chk10bit"};
        ui->control<QLineEdit>("txtServerAddr")->setFocus();
        QStringList visited;
        // The focus is noted first and moved afterwards, so the starting field is the first entry
        // and the last Tab only leaves the list.
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            visited.append(focus->objectName());
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(visited, expected);
    }

    void tabOrderOfTheWindow()
    {
        auto* tabs = ui->control<QTabWidget>("TabPanel1");
        ui->control<QWidget>("btnRead")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ui->control<QWidget>("pmuBoxAddr"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // A tab widget hands its focus to its tab bar, so either of the two may be reported as the
        // widget with the focus.
        QVERIFY(focus == tabs || tabs->findChild<QTabBar*>() == focus);
    }

    void cardListColumns()
    {
        auto* list = ui->control<QTreeWidget>("lbxCardList");
        QCOMPARE(list->columnCount(), 5);
        QVERIFY(list->isHeaderHidden());
        QVERIFY(!list->rootIsDecorated());
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(list->columnWidth(0), 40);
        // The other four share the rest of the width.
        const int rest = list->viewport()->width() - 40;
        int shared = 0;
        for (int column = 1; column < 5; ++column) {
            // The rest need not divide by four. A rest of 418 gives 104 each with 2 px left over,
            // so two columns are 105 wide, and one pixel of difference is allowed.
            QVERIFY(qAbs(list->columnWidth(column) - rest / 4) <= 1);
            shared += list->columnWidth(column);
        }
        // The sum must be exact even so, as there is no horizontal scroll bar to reach anything
        // that sticks out.
        QCOMPARE(shared, rest);
        QCOMPARE(list->header()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(list->header()->sectionResizeMode(1), QHeaderView::Stretch);
    }

    void menuBar()
    {
        QCOMPARE(ui->window->menuBar(), static_cast<QMenuBar*>(MainMenuBar::instance()));
        // Two calls must give the same object. A second bar would leave the window with actions
        // that others do not see.
        QCOMPARE(MainMenuBar::instance(), MainMenuBar::instance());

        const auto menus = ui->window->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->objectName(), QStringLiteral("FileMenu"));
        QCOMPARE(menus[0]->text(), QStringLiteral("文件"));
        QCOMPARE(menus[1]->objectName(), QStringLiteral("EditMenu"));
        QCOMPARE(menus[1]->text(), QStringLiteral("编辑"));

        // Turns each entry into "name text shortcut", with "-" as the text of a separator and "
        // hidden" at the end if it is not visible. Without a shortcut the string ends in a space,
        // hence "FileQuit 退出 " below. The portable form keeps "Ctrl+Z" the same on every platform
        // and in every language.
        const auto itemsOf = [](QAction* menu) {
            QStringList items;
            const auto actions = menu->menu()->actions();
            for (QAction* action : actions) {
                items.append(QStringLiteral("%1 %2 %3").arg(action->objectName(),
                                                             action->isSeparator() ? QStringLiteral("-") : action->text(),
                                                             action->shortcut().toString(QKeySequence::PortableText)));
                if (!action->isVisible())
                    items.last() += QStringLiteral(" hidden");
            }
            return items;
        };
        QCOMPARE(itemsOf(menus[0]), QStringList{"FileQuit 退出 "});
        QCOMPARE(itemsOf(menus[1]), (QStringList{"EditUndo 还原 Ctrl+Z", "EditSeparator1 - ", "EditCut 剪切 Ctrl+X",
                                                 "EditCopy 拷贝 Ctrl+C", "EditPaste 粘贴 Ctrl+V", "EditClear 删除 ",
                                                 "EditSeparator2 - ", "EditSelectAll 全选 Ctrl+A"}));
        // On macOS Qt uses the role to move the entry to the application menu, where Quit is
        // expected.
        QCOMPARE(menus[0]->menu()->actions().first()->menuRole(), QAction::QuitRole);
    }

    void popupsFilledWhenOpening()
    {
        QStringList channels;
        // The upper bound is included: 0 to 15 makes 16 rows.
        for (int i = 0; i <= 15; ++i)
            channels.append(QString::number(i));
        for (const char* name : {"pmuFrequency", "pmuCnlFrequency"}) {
            auto* popup = ui->control<QComboBox>(name);
            QStringList rows;
            for (int i = 0; i < popup->count(); ++i)
                rows.append(popup->itemText(i));
            QCOMPARE(rows, channels);
            QCOMPARE(popup->currentIndex(), 0);
        }
        // Listed beside the window's building, filled from the event loop.
        auto* ports = ui->control<QComboBox>("pmuTtyDevcie");
        QTRY_COMPARE(ports->count(), 3);
        // The ports keep the order in which they were listed. Sorted by name, "ttyACM0" would be
        // first instead of last.
        QCOMPARE(ports->itemText(0), QStringLiteral("ttyS0"));
        QCOMPARE(ports->itemText(2), QStringLiteral("ttyACM0"));
        // No port is chosen for the user. A combo box selects its first row when it is filled from
        // empty, so the selection has to be taken back, unlike in the channel pop-ups, which stay
        // at row 0.
        QCOMPARE(ports->currentIndex(), -1);
    }

    void shownWindowListsItsPortsOnlyAfterItsFirstPaint()
    {
        // The listing competes with the first paint for the machine.
        std::atomic<bool> painted = false;
        // Atomic because the listing thread writes them and the test reads them. They are declared
        // before the window and so outlive it.
        std::atomic<bool> listedAfterPaint = false;
        std::atomic<int> listings = 0;
        EmulatedLink link;
        // The last argument takes the place of the system's port listing and records whether the
        // first paint had come when it was called.
        frmMain window(link, [](const QString&) {}, {}, [&] {
            // On the listing thread.
            listedAfterPaint = painted.load();
            ++listings;
            return QStringList{QStringLiteral("ttyUSB0")};
        });
        PaintWatch watch(window, [&] { painted = true; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // On the operations page, built once the window has been painted.
        QComboBox* ports = nullptr;
        // The search is repeated inside the wait because the pop-up does not exist at first. The
        // assignment leaves the found one in "ports" for the lines below.
        QTRY_VERIFY((ports = window.findChild<QComboBox*>(QStringLiteral("pmuTtyDevcie"))));
        QTRY_COMPARE(ports->count(), 1);
        QVERIFY(listedAfterPaint);
        // Neither a later paint nor the fallback timer lists them again.
        window.update();
        QTest::qWait(300);
        // Compared after the wait, so a second listing would have been counted by now.
        QCOMPARE(listings, 1);
        QCOMPARE(ports->count(), 1);
    }

    void noSerialPortsLeavesTheirPopupEmpty()
    {
        // Built without port names, unlike the window from init. Finding no ports is not an error
        // and gives no message.
        WindowUnderTest bare;
        QCOMPARE(bare.control<QComboBox>("pmuTtyDevcie")->count(), 0);
        QVERIFY(bare.messages.isEmpty());
    }

    void portInUseIsReportedAndTheWindowStillOpens()
    {
        MemoryLink link;
        // Set before the window is built, as the window tries to bind by itself once the event
        // loop runs.
        link.bindFailure = QStringLiteral("The bound address is already in use");
        QStringList messages;
        frmMain window(link, [&messages](const QString& text) { messages.append(text); });
        // The window's own sentence with the port number comes first, then the link's reason
        // unchanged. The whole list is compared, so the failure is reported once.
        QTRY_COMPARE(messages, QStringList{"无法使用 UDP 端口 8888：The bound address is already in use"});
        // The rest of the opening goes on after the failure: the channels are filled as usual.
        QCOMPARE(window.findChild<QComboBox*>("pmuFrequency")->count(), 16);
    }

    void theDefaultMessageBoxIsModalAndDoesNotBlock()
    {
        MemoryLink link;
        link.bindFailure = QStringLiteral("Permission denied");
        frmMain window(link);  // no hook: the program's own message box
        window.show();
        // The constructor has returned: nothing waited for the box.
        QMessageBox* box = nullptr;
        // The box appears from the event loop, so it is searched for again at each try. The null
        // test comes first and guards the call to isVisible.
        QTRY_VERIFY((box = window.findChild<QMessageBox*>()) && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("无法使用 UDP 端口 8888：Permission denied"));
        QVERIFY(box->isModal() || box->windowModality() != Qt::NonModal);
        box->accept();
        // findChild also finds hidden children, so this passes only once the box is deleted, not
        // just closed. "box" must not be used after this point.
        QTRY_VERIFY(!window.findChild<QMessageBox*>());
    }

private:
    // Filled by init and emptied by cleanup, so it holds a window only while a test runs.
    std::unique_ptr<WindowUnderTest> ui;
};

// Creates the full application object that widgets, focus and painting need, then runs the
// functions in the order of their declaration.
QTEST_MAIN(WindowLayoutTest)
#include "tst_window_layout.moc"
