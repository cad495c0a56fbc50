// What a screen reader hears: every input of the window is named, a form
// field after the label that a sighted user reads beside it.

#include "window_test_support.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTabWidget>

namespace {

// The inputs a user can reach: fields, pop-ups, buttons, check boxes, lists.
bool isInput(QObject* object)
{
    return qobject_cast<QLineEdit*>(object) || qobject_cast<QComboBox*>(object)
        || qobject_cast<QAbstractButton*>(object) || qobject_cast<QAbstractItemView*>(object);
}

// Every visible input reachable through the accessibility tree from root,
// each once.
void collectInputs(QAccessibleInterface* root, QHash<QWidget*, QAccessibleInterface*>& found)
{
    if (!root || !root->isValid())
        return;
    auto* widget = qobject_cast<QWidget*>(root->object());
    if (widget && isInput(widget) && widget->isVisible() && !found.contains(widget))
        found.insert(widget, root);
    for (int i = 0; i < root->childCount(); ++i)
        collectInputs(root->child(i), found);
}

// The text of the label that the interface says names it, if any.
QString labelledBy(QAccessibleInterface* iface)
{
    const auto relations = iface->relations(QAccessible::Label);
    return relations.isEmpty() ? QString() : relations.first().first->text(QAccessible::Name);
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ui = std::make_unique<WindowUnderTest>();
        QVERIFY(ui->showActive());
    }
    void cleanup() { ui.reset(); }

    void everyVisibleInputIsNamedAfterItsLabel_data()
    {
        // For each page: every input shown with it, and the label whose
        // caption names it (empty: the control's own caption names it).
        using Names = QList<std::pair<QString, QString>>;
        QTest::addColumn<int>("page");
        QTest::addColumn<Names>("inputs");
        const Names window{{"btnRead", ""}, {"pmuBoxAddr", "Label9"}};
        QTest::addRow("基本参数") << 0
                              << window + Names{{"txtServerAddr", "Label7"}, {"txtServerPort", "Label10"},
                                                {"btnUp", ""},
                                                {"txtMac", "Label1"},
                                                {"txtManageCard", "Label6"},
                                                {"txtDeviceId", "Label8"},
                                                {"txtDNS", "Label5"},
                                                {"txtGateway", "Label4"},
                                                {"txtMask", "Label3"},
                                                {"txtIPaddr", "Label2"},
                                                {"chkDhcp", ""},
                                                {"btnReboot1", ""},
                                                {"btnDefaultSet", ""},
                                                {"chk10bit", ""}};
        QTest::addRow("操作功能") << 1 << window + Names{{"btnUp1", ""}, {"btnReboot2", ""}, {"lbxCardList", ""}};
    }

    void everyVisibleInputIsNamedAfterItsLabel()
    {
        using Names = QList<std::pair<QString, QString>>;
        QFETCH(int, page);
        QFETCH(Names, inputs);
        ui->control<QTabWidget>("TabPanel1")->setCurrentIndex(page);
        QTRY_VERIFY(ui->control<QTabWidget>("TabPanel1")->widget(page)->isVisible());

        QHash<QWidget*, QAccessibleInterface*> found;
        collectInputs(QAccessible::queryAccessibleInterface(ui->window.get()), found);

        QSet<QString> expectedNames;
        for (const auto& [name, label] : inputs) {
            expectedNames.insert(name);
            QWidget* input = ui->control<QWidget>(qPrintable(name));
            QVERIFY2(found.contains(input), qPrintable(name + " is not in the accessibility tree"));
            QAccessibleInterface* iface = found.value(input);
            const QString heard = iface->text(QAccessible::Name);
            QVERIFY2(!heard.isEmpty(), qPrintable(name));
            if (!label.isEmpty()) {
                const QString caption = ui->control<QLabel>(qPrintable(label))->text();
                QCOMPARE(labelledBy(iface), caption);
                // A pop-up speaks its chosen row as its name on some systems,
                // and its label through the relation above.
                if (!qobject_cast<QComboBox*>(input))
                    QCOMPARE(heard, caption);
                QCOMPARE(input->accessibleName(), caption);
            } else if (auto* button = qobject_cast<QAbstractButton*>(input)) {
                QCOMPARE(heard, button->text());
            }
        }
        // Nothing else that takes input is shown on this page.
        QSet<QString> shown;
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            if (!it.key()->objectName().isEmpty() && !it.key()->objectName().startsWith(QLatin1String("qt_")))
                shown.insert(it.key()->objectName());
        }
        QCOMPARE(shown, expectedNames);
    }

    void theCardListAndTheHiddenControlsHaveNames_data()
    {
        QTest::addColumn<QString>("expected");  // empty: any name but none
        QTest::newRow("lbxCardList") << QStringLiteral("卡号列表");
        QTest::newRow("txtPlugNo") << QStringLiteral("通道号");
        QTest::newRow("pmuFrequency") << QStringLiteral("信道道号");
        QTest::newRow("pmuTtyDevcie") << QString();
        QTest::newRow("pmuCnlFrequency") << QString();
        QTest::newRow("TextField1") << QString();
        QTest::newRow("btnDelPlug") << QStringLiteral("清除");
        QTest::newRow("btnSetUsbFrequency2") << QStringLiteral("锁定");
    }

    void theCardListAndTheHiddenControlsHaveNames()
    {
        QFETCH(QString, expected);
        QWidget* control = ui->control<QWidget>(QTest::currentDataTag());
        QVERIFY(!control->accessibleName().isEmpty() || qobject_cast<QAbstractButton*>(control));
        const QString heard = qobject_cast<QComboBox*>(control)
                                  ? control->accessibleName()
                                  : QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
        QVERIFY(!heard.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(heard, expected);
    }

private:
    std::unique_ptr<WindowUnderTest> ui;
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
