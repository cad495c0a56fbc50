#include "window_font.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

namespace korvane {

void chooseWindowFont(bool english)
{
#ifdef Q_OS_WIN
    if (english)
        return;
    QFont font = QApplication::font();
    // Families are tried in order when a text is drawn, the system's own
    // last: nothing here enumerates the installed fonts.
    font.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("SimSun"), font.family()});
    QApplication::setFont(font);
#else
    static_cast<void>(english);
#endif
}

} // namespace korvane
