#include "main_menu_bar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>

namespace korvane {

MainMenuBar* MainMenuBar::instance()
{
    // QPointer turns null when the bar is destroyed along with its owner, so the test below builds
    // a new bar instead of returning a dangling pointer.
    static QPointer<MainMenuBar> bar;
    if (!bar)
        bar = new MainMenuBar;
    return bar;
}

MainMenuBar::MainMenuBar(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MainMenuBar"));

    QMenu* fileMenu = addNamedMenu(QStringLiteral("FileMenu"), tr("文件"));
    QAction* quit = addNamedItem(fileMenu, QStringLiteral("FileQuit"), tr("退出"), {});
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);

    QMenu* editMenu = addNamedMenu(QStringLiteral("EditMenu"), tr("编辑"));
    editUndo_ = addNamedItem(editMenu, QStringLiteral("EditUndo"), tr("还原"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    addNamedSeparator(editMenu, QStringLiteral("EditSeparator1"));
    editCut_ = addNamedItem(editMenu, QStringLiteral("EditCut"), tr("剪切"), QKeySequence(Qt::CTRL | Qt::Key_X));
    editCopy_ = addNamedItem(editMenu, QStringLiteral("EditCopy"), tr("拷贝"), QKeySequence(Qt::CTRL | Qt::Key_C));
    editPaste_ = addNamedItem(editMenu, QStringLiteral("EditPaste"), tr("粘贴"), QKeySequence(Qt::CTRL | Qt::Key_V));
    editClear_ = addNamedItem(editMenu, QStringLiteral("EditClear"), tr("删除"), {});
    addNamedSeparator(editMenu, QStringLiteral("EditSeparator2"));
    editSelectAll_ = addNamedItem(editMenu, QStringLiteral("EditSelectAll"), tr("全选"), QKeySequence(Qt::CTRL | Qt::Key_A));

    const auto onField = [this](auto command) {
        return [this, command] {
            if (field_)
                (field_.data()->*command)();
            updateEditItems();
        };
    };
    connect(editUndo_, &QAction::triggered, this, onField(&QLineEdit::undo));
    connect(editCut_, &QAction::triggered, this, onField(&QLineEdit::cut));
    connect(editCopy_, &QAction::triggered, this, onField(&QLineEdit::copy));
    connect(editPaste_, &QAction::triggered, this, onField(&QLineEdit::paste));
    connect(editClear_, &QAction::triggered, this, onField(&QLineEdit::del));
    connect(editSelectAll_, &QAction::triggered, this, onField(&QLineEdit::selectAll));

    // The state of a field can change without a signal (read-only switched
    // on), so the items are checked again whenever the menu opens.
    connect(editMenu, &QMenu::aboutToShow, this, &MainMenuBar::takeClipboard);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { followFocus(now); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &MainMenuBar::takeClipboard);

    clipboardText_ = !QGuiApplication::clipboard()->text().isEmpty();
    followFocus(QApplication::focusWidget());
}

// Searches the whole tree below the bar. A menu is answered with the action that stands for it in
// the bar; an unknown name gives null.
QAction* MainMenuBar::item(const QString& name) const
{
    if (auto* menu = findChild<QMenu*>(name))
        return menu->menuAction();
    return findChild<QAction*>(name);
}

QMenu* MainMenuBar::addNamedMenu(const QString& name, const QString& text)
{
    auto* menu = new QMenu(text, this);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    addMenu(menu);
    return menu;
}

// The menu owns the action, which keeps it within reach of item(). An empty shortcut leaves the
// item without a key.
QAction* MainMenuBar::addNamedItem(QMenu* menu, const QString& name, const QString& text, const QKeySequence& shortcut)
{
    auto* action = new QAction(text, menu);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    menu->addAction(action);
    return action;
}

QAction* MainMenuBar::addNamedSeparator(QMenu* menu, const QString& name)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(name);
    return separator;
}

void MainMenuBar::followFocus(QWidget* now)
{
    // Opening a menu moves the keyboard into it; the field stays the target.
    if (now && (qobject_cast<QMenu*>(now) || qobject_cast<QMenuBar*>(now)))
        return;
    // Null when the focus left the program or went to another kind of widget; the target is then
    // dropped and the edit items go grey.
    auto* field = qobject_cast<QLineEdit*>(now);
    if (field != field_) {
        // Without this the old field would go on triggering updates, and coming back to it would
        // connect it twice. Connections of a destroyed field are already gone, so disconnecting
        // them does nothing.
        for (const auto& connection : std::as_const(fieldConnections_))
            disconnect(connection);
        fieldConnections_.clear();
        field_ = field;
        if (field) {
            fieldConnections_ = {
                connect(field, &QLineEdit::textChanged, this, &MainMenuBar::updateEditItems),
                connect(field, &QLineEdit::selectionChanged, this, &MainMenuBar::updateEditItems),
            };
        }
    }
    updateEditItems();
}

void MainMenuBar::takeClipboard()
{
    clipboardText_ = !QGuiApplication::clipboard()->text().isEmpty();
    updateEditItems();
}

void MainMenuBar::updateEditItems()
{
    QLineEdit* field = field_;
    const bool writable = field && !field->isReadOnly();
    // Nothing of a password field may reach the clipboard.
    const bool revealable = field && field->echoMode() == QLineEdit::Normal;
    const bool selection = field && field->hasSelectedText();
    const bool clipboardText = clipboardText_;

    editUndo_->setEnabled(writable && field->isUndoAvailable());
    editCut_->setEnabled(writable && revealable && selection);
    editCopy_->setEnabled(revealable && selection);
    editPaste_->setEnabled(writable && clipboardText);
    editClear_->setEnabled(writable && selection);
    editSelectAll_->setEnabled(field && !field->text().isEmpty());
}

} // namespace korvane
