#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace korvane {

// A page of the tab panel whose controls are placed in the coordinates of
// the window's client area, like the controls outside the panel. Where the
// page itself starts depends on the style's tab bar and frame, so the
// controls are moved again whenever the page's place may have changed.
class TabPage : public QWidget {
    Q_OBJECT
public:
    explicit TabPage(QWidget* clientArea, QWidget* parent = nullptr);

    // Makes control a child of this page with the given client-area geometry.
    void place(QWidget* control, const QRect& clientGeometry);

    // Moves every control to its client-area geometry for the page's
    // present position.
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Placement {
        QPointer<QWidget> control;
        QRect clientGeometry;
    };

    QWidget* clientArea_ = nullptr;
    QList<Placement> placements_;
};

} // namespace korvane
