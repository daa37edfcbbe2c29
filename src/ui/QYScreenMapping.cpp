#include "ui/QYScreenMapping.h"

#include "ui/QYOwnWindow.h"

#include <QWidget>
#include <cmath>
#include <utility>

namespace {

// Main thread only.
QPoint &screenOffset() {
    static QPoint offset;
    return offset;
}

} // namespace

QPoint QYScreenOffset() {
    return screenOffset();
}

QRectF QYScreenFrame(const QRectF &simulated) {
    return simulated.translated(screenOffset());
}

QPointF QYSimulatedPoint(const QPointF &screen) {
    return screen - screenOffset();
}

QRectF QYSimulatedFrame(const QRectF &screen) {
    return screen.translated(-screenOffset());
}

// Whole pixels: a display's edge between two pixels stays where the
// simulated one is, and nothing drawn moves by a fraction.
QPoint QYScreenOffsetFor(const QPoint &origin, const QList<QRectF> &displays) {
    if (displays.isEmpty())
        return {};
    QRectF all = displays.first();
    for (const QRectF &display : displays)
        all |= display;
    return origin - QPoint(int(std::floor(all.left())), int(std::floor(all.top())));
}

// A window never shown nor placed is left to where it will be shown.
void QYSetScreenOffset(const QPoint &offset) {
    const QPoint change = offset - std::exchange(screenOffset(), offset);
    if (change.isNull())
        return;
    for (QWidget *window : QYRegisteredWindows())
        if (window->isVisible() || window->testAttribute(Qt::WA_Moved))
            window->setGeometry(window->geometry().translated(change));
}
