/*
 * Keeps each control's client-area rectangle and converts it to page coordinates whenever a
 * control is added or the page is resized, moved or shown.
 */
#include "tab_page.h"

namespace korvane {

TabPage::TabPage(QWidget* clientArea, QWidget* parent) : QWidget(parent), clientArea_(clientArea) {}

void TabPage::place(QWidget* control, const QRect& clientGeometry)
{
    control->setParent(this);
    placements_.append({control, clientGeometry});
    relayout();
}

void TabPage::relayout()
{
    // Until the page sits in the panel there is no position to work from.
    if (!clientArea_ || !clientArea_->isAncestorOf(this))
        return;
    // With the page's corner at (10, 30) in the client area, a control meant for (20, 50) goes to
    // (10, 20) on the page.
    const QPoint origin = mapTo(clientArea_, QPoint(0, 0));
    for (const Placement& placement : std::as_const(placements_)) {
        // Controls deleted elsewhere leave a null entry, which is skipped.
        if (placement.control)
            placement.control->setGeometry(placement.clientGeometry.translated(-origin));
    }
}

void TabPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TabPage::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    relayout();
}

void TabPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    relayout();
}

} // namespace korvane
