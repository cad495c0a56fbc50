// The Edit menu acts on the focused text field and is enabled only while
// its command can apply there.

#include "app/main_menu_bar.h"
#include "window_test_support.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace korvane;

namespace {

// The names come back in the order of this list, so an expected list must keep the same order. The
// state is read from the actions without opening the menu, which means it has to be up to date
// after every change of focus, selection or clipboard.
QStringList enabledItems()
{
    QStringList names;
    for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) {
        if (MainMenuBar::instance()->item(QLatin1String(name))->isEnabled())
            names.append(QLatin1String(name));
    }
    return names;
}

// A disabled QAction ignores trigger(), so a command that is wrongly disabled shows up as an edit
// that did not happen.
void trigger(const char* name)
{
    MainMenuBar::instance()->item(QLatin1String(name))->trigger();
}

} // namespace

class EditMenuTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. Keyboard focus needs an active window, and an empty clipboard keeps
    // EditPaste disabled until a test puts text there.
    void init()
    {
        ui = std::make_unique<WindowUnderTest>();
        QVERIFY(ui->showActive());
        QGuiApplication::clipboard()->clear();
    }
    // Qt Test calls this after a failed test as well, so no window is left to hold the focus in
    // the next one.
    void cleanup() { ui.reset(); }

    void enabledByWhatTheFocusedFieldAllows()
    {
        auto* field = ui->control<QLineEdit>("txtServerAddr");
        ui->control<QWidget>("btnRead")->setFocus();
        QCOMPARE(enabledItems(), QStringList{});

        field->setFocus();
        // An empty field with an empty clipboard offers nothing to undo, copy, select or paste.
        QCOMPARE(enabledItems(), QStringList{});
        QTest::keyClicks(field, "abc");
        QCOMPARE(enabledItems(), (QStringList{"EditUndo", "EditSelectAll"}));
        field->selectAll();
        QCOMPARE(enabledItems(), (QStringList{"EditUndo", "EditCut", "EditCopy", "EditClear", "EditSelectAll"}));
        QGuiApplication::clipboard()->setText("x");
        QVERIFY(enabledItems().contains("EditPaste"));

        // A button has no text to edit.
        ui->control<QWidget>("btnUp")->setFocus();
        QCOMPARE(enabledItems(), QStringList{});
    }

    void readOnlyFieldsCanOnlyBeCopied()
    {
        auto* mac = ui->control<QLineEdit>("txtMac");
        mac->setText("00:1A:2B:3C:4D:5E");
        // With text on the clipboard, only the field being read-only can keep EditPaste disabled.
        QGuiApplication::clipboard()->setText("x");
        mac->setFocus();
        mac->selectAll();
        QCOMPARE(enabledItems(), (QStringList{"EditCopy", "EditSelectAll"}));
    }

    void commandsActOnTheFocusedField()
    {
        auto* field = ui->control<QLineEdit>("txtIPaddr");
        // Holds text of its own so that a command sent to the wrong field would be noticed.
        auto* other = ui->control<QLineEdit>("txtDNS");
        other->setText("untouched");
        field->setFocus();
        QTest::keyClicks(field, "192.168.36.105");

        trigger("EditSelectAll");
        QCOMPARE(field->selectedText(), QStringLiteral("192.168.36.105"));
        trigger("EditCopy");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("192.168.36.105"));
        trigger("EditCut");
        QVERIFY(field->text().isEmpty());
        trigger("EditPaste");
        trigger("EditPaste");
        QCOMPARE(field->text(), QStringLiteral("192.168.36.105192.168.36.105"));
        // One undo takes back only the second paste, so each paste is a step of its own.
        trigger("EditUndo");
        QCOMPARE(field->text(), QStringLiteral("192.168.36.105"));
        // Selects "192.", the first four characters, so clearing leaves "168.36.105".
        field->setSelection(0, 4);
        trigger("EditClear");
        QCOMPARE(field->text(), QStringLiteral("168.36.105"));
        QCOMPARE(other->text(), QStringLiteral("untouched"));
    }

    void shortcutsReachTheField()
    {
        auto* field = ui->control<QLineEdit>("txtServerAddr");
        field->setFocus();
        QTest::keyClicks(field, "server");
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("server"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        // The six typed letters form a single undo step.
        QVERIFY(field->text().isEmpty());
    }

private:
    std::unique_ptr<WindowUnderTest> ui;
};

QTEST_MAIN(EditMenuTest)
#include "tst_edit_menu.moc"
