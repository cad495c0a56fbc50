#pragma once

#include <QProxyStyle>

namespace korvane {

// The application's style: the one Qt chose (the platform's own, or the one
// named by -style), drawing exactly as that style does. Two things are done
// differently, neither visible, both for the time the window takes to appear:
// - The icon of a menu bar's extension button (shown when the menus do not
//   fit) is loaded when it is first drawn instead of when the menu bar is
//   built: loading it makes Qt load every image format plugin it has to tell
//   what the icon's file is, and that took a tenth of the time the window
//   needs to appear, for a button this window never shows at its fixed size.
// - A tab panel's frame is drawn in bands of at most 64 scanlines: Qt's
//   raster engine hands any fill of more than about 96 scanlines that is not
//   a plain opaque rectangle to a pool of threads, and the frame's tall edges
//   are such fills. On the window's first paint that started two threads and
//   waited for them, some 3 ms of a window that appears in 45. A band is
//   filled on the painting thread, and clipping changes no pixel inside it.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    // baseKey: the name of the style drawn with (QStyle::name()).
    explicit AppStyle(const QString& baseKey);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // The tallest band, in device scanlines, a tab panel's frame is drawn
    // in: below where Qt's raster engine splits a fill across threads.
    static constexpr int kFrameBandScanlines = 64;

private:
    // The height, in logical pixels, of the bands a tab panel's frame is
    // drawn in; 0: drawn whole.
    static int frameBandHeight(const QStyleOption* option, const QPainter* painter);
};

} // namespace korvane
