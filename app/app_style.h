#pragma once

#include <QProxyStyle>

namespace korvane {

// The style Qt chose, drawn exactly as it draws, but for two invisible
// changes that make the window appear sooner: see docs/window-startup.md.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    // baseKey: the name of the style drawn with (QStyle::name()).
    explicit AppStyle(const QString& baseKey);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // Below where Qt's raster engine splits a fill across threads.
    static constexpr int kFrameBandScanlines = 64;

private:
    // The height, in logical pixels, of the bands a tab panel's frame is
    // drawn in; 0: drawn whole.
    static int frameBandHeight(const QStyleOption* option, const QPainter* painter);
};

} // namespace korvane
