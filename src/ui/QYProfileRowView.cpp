/*
 * Paints a table row's selection band and keeps the row's cells in step with it. Both setters
 * store their flag and run stateChanged, which hands the style derived from the two flags to the
 * cells and schedules a repaint. The paint then reads the same flags and limits the band to what
 * the table's ancestors leave visible.
 */
#include "ui/QYProfileRowView.h"

#include "ui/QYColor.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The part of `view` that its ancestors up to the window leave visible, in
// its own coordinates (the scroll view's clip decides it for a table).
QRect visibleRect(const QWidget &view) {
    QRect visible = view.rect();
    for (const QWidget *ancestor = view.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        // Each ancestor's rectangle is brought into the view's coordinates: a table scrolled up by
        // 300 in a clip 200 high keeps y 300 to 500.
        visible &= QRect(view.mapFrom(ancestor, QPoint(0, 0)), ancestor->size());
        // A window can have a parent widget too, but that one does not clip it.
        if (ancestor->isWindow())
            break;
    }
    return visible;
}

} // namespace

QYProfileRowView::QYProfileRowView(QWidget *parent) : QWidget(parent) {}

void QYProfileRowView::setSelected(bool selected) {
    selected_ = selected;
    stateChanged();
}

void QYProfileRowView::setEmphasized(bool emphasized) {
    emphasized_ = emphasized;
    stateChanged();
}

QYBackgroundStyle QYProfileRowView::interiorBackgroundStyle() const {
    return selected_ && emphasized_ ? QYBackgroundStyle::Emphasized : QYBackgroundStyle::Normal;
}

void QYProfileRowView::stateChanged() {
    for (QYTableCellView *cell : findChildren<QYTableCellView *>())
        cell->setBackgroundStyle(interiorBackgroundStyle());
    update();
}

void QYProfileRowView::drawSelectionInRect(QPainter &painter, const QRect &dirtyRect) const {
    if (!selected_)
        return;
    const QWidget *table = parentWidget();
    if (!table)
        return;
    const QRect tableVisible = visibleRect(*table);
    // Moved from the table's coordinates to the row's, so the band's rounded ends stay in sight
    // when the table is wider than its clip.
    const QRect band = QRect(mapFromParent(tableVisible.topLeft()), tableVisible.size()) & rect();
    if (band.isEmpty())
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(band).adjusted(5, 1, -5, -1), 8, 8);
    const QYColorRole role =
        emphasized_ ? QYColorRole::Accent : QYColorRole::UnemphasizedSelectedContentBackground;
    painter.save();
    painter.setClipRect(dirtyRect);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QYColor(role).resolve(palette()));
    painter.restore();
}

void QYProfileRowView::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    drawSelectionInRect(painter, event->rect());
}
