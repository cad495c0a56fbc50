#include "app_style.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

namespace {

// An icon that asks for the real one when it is first measured or drawn.
// Copies of it share what was loaded.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> load) : shared_(std::make_shared<Shared>())
    {
        shared_->load = std::move(load);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // rect is already fitted to the icon; the real icon's paint() would
        // fit it again.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, icon().pixmap(rect.size(), scale, mode, state));
    }
    // On a high-DPI screen QIcon asks an engine's actualSize in device pixels
    // from QIcon::actualSize() and in logical pixels from QIcon::paint(); a
    // wrapper can only be exact for one of them. It is exact for paint();
    // buttons, the menu bar's among them, draw pixmaps and use neither.
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    // Sizes in device pixels: the real icon is asked for the same pixels.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return scale > 0 ? icon().pixmap(size / scale, scale, mode, state) : pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Asked while buttons are laid out; the styles' own icons are never
    // empty, and loading it here would undo the deferral.
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    struct Shared {
        std::function<QIcon()> load;
        std::optional<QIcon> icon;
    };

    const QIcon& icon()
    {
        if (!shared_->icon)
            shared_->icon = shared_->load();
        return *shared_->icon;
    }

    std::shared_ptr<Shared> shared_;
};

} // namespace

AppStyle::AppStyle(const QString& baseKey) : QProxyStyle(baseKey) {}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (icon != SP_ToolBarHorizontalExtensionButton || option != nullptr)
        return QProxyStyle::standardIcon(icon, option, widget);
    // The style may be gone (replaced) by the time the icon is drawn; menu
    // bars then ask the new one. The icon follows the layout direction, not
    // the widget.
    return QIcon(new DeferredIconEngine([style = QPointer<QStyle>(baseStyle()), icon] {
        return style ? style->standardIcon(icon) : QIcon();
    }));
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    const int bandHeight = element == PE_FrameTabWidget ? frameBandHeight(option, painter) : 0;
    if (bandHeight == 0) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A style's lines may stand out of the frame's rectangle by part of a
    // pixel (on a high-DPI screen, by whole device pixels): the bands reach
    // as far beyond it on every side.
    const int margin = bandHeight;
    const QRect frame = option->rect;
    for (int top = frame.top(); top <= frame.bottom(); top += bandHeight) {
        const int bandTop = top == frame.top() ? top - margin : top;
        const int bandBottom = top + bandHeight > frame.bottom() ? frame.bottom() + margin : top + bandHeight - 1;
        painter->save();
        painter->setClipRect(QRect(QPoint(frame.left() - margin, bandTop), QPoint(frame.right() + margin, bandBottom)),
                             Qt::IntersectClip);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        painter->restore();
    }
}

int AppStyle::frameBandHeight(const QStyleOption* option, const QPainter* painter)
{
    if (option == nullptr || painter == nullptr || painter->device() == nullptr)
        return 0;
    // Bands must cover whole device scanlines, each exactly once, or they would show.
    const auto whole = [](qreal value) { return value == std::round(value); };
    const qreal ratio = painter->device()->devicePixelRatio();
    const QTransform& transform = painter->worldTransform();
    if (ratio < 1 || !whole(ratio) || transform.type() > QTransform::TxTranslate || !whole(transform.dx())
        || !whole(transform.dy()))
        return 0;
    const int bandHeight = kFrameBandScanlines / int(ratio);
    if (bandHeight < 1 || option->rect.height() <= bandHeight)
        return 0;
    return bandHeight;
}

} // namespace korvane
