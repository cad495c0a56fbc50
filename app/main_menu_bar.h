#pragma once

#include <QList>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>

class QAction;
class QLineEdit;
class QMenu;

namespace korvane {

// The program's one menu bar: "文件" with the quit command and "编辑" with the
// standard text-editing commands, which act on the text field that has the
// keyboard focus and are enabled only while they can apply to it.
class MainMenuBar : public QMenuBar {
    Q_OBJECT
public:
    // The single instance, built on the first request. The window that
    // installs it takes ownership; should that window be gone, the next
    // request builds a new one.
    static MainMenuBar* instance();

    // An item or menu by its name (FileMenu, FileQuit, EditUndo, ...).
    QAction* item(const QString& name) const;

private:
    explicit MainMenuBar(QWidget* parent = nullptr);

    QMenu* addNamedMenu(const QString& name, const QString& text);
    QAction* addNamedItem(QMenu* menu, const QString& name, const QString& text, const QKeySequence& shortcut);
    QAction* addNamedSeparator(QMenu* menu, const QString& name);

    void followFocus(QWidget* now);
    // Asks the clipboard again whether it holds text, then updates the items.
    void takeClipboard();
    void updateEditItems();

    QAction* editUndo_ = nullptr;
    QAction* editCut_ = nullptr;
    QAction* editCopy_ = nullptr;
    QAction* editPaste_ = nullptr;
    QAction* editClear_ = nullptr;
    QAction* editSelectAll_ = nullptr;

    // The text field the Edit items act on: the last one to take the focus,
    // kept while a menu holds the keyboard.
    QPointer<QLineEdit> field_;
    // As the clipboard last said: on X11 asking it fetches the owner's whole
    // text through the X server, and the focus moves at every read.
    bool clipboardText_ = false;
    QList<QMetaObject::Connection> fieldConnections_;
};

} // namespace korvane
