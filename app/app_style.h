#pragma once

#include <QProxyStyle>

namespace korvane {

// The application's style: the one Qt chose (the platform's own, or the one
// named by -style), drawing exactly as that style does. Only the icon of a
// menu bar's extension button (shown when the menus do not fit) is loaded
// when it is first drawn instead of when the menu bar is built: loading it
// makes Qt load every image format plugin it has to tell what the icon's
// file is, and that took a tenth of the time the window needs to appear,
// for a button this window never shows at its fixed size.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    // baseKey: the name of the style drawn with (QStyle::name()).
    explicit AppStyle(const QString& baseKey);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace korvane
