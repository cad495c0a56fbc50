#pragma once

#include <QComboBox>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QWidget>

// The window's controls as the window tests find and use them, by the object
// names the window gives them.
namespace korvane::test {

// The control of that name and kind; a test without it cannot go on.
template <class Control>
Control* findControl(const QWidget& window, const char* name)
{
    auto* found = window.findChild<Control*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s of the expected kind", name);
    return found;
}

// The texts of the pop-up's rows, in its order.
inline QStringList rowTexts(const QComboBox& popup)
{
    QStringList texts;
    for (int i = 0; i < popup.count(); ++i)
        texts << popup.itemText(i);
    return texts;
}

// Chooses the row of that text as a user does, so that what the row fills
// is filled again even when it was chosen already; false when there is none.
inline bool chooseRow(QComboBox& popup, const QString& text)
{
    const int index = popup.findText(text);
    if (index < 0)
        return false;
    if (popup.currentIndex() == index)
        popup.setCurrentIndex(-1);
    popup.setCurrentIndex(index);
    return true;
}

} // namespace korvane::test
