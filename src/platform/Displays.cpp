/*
 * Flips frames vertically; without screens the top counts as 0.
 */
#include "platform/Displays.h"

QRectF LYTopLeftFrame(const QRectF &frame, const QList<LYScreen> &screens) {
    const double top = screens.isEmpty() ? 0 : screens.first().frame.y() + screens.first().frame.height();
    // With top 900, a frame at y 100 and height 200 gets y 600.
    return QRectF(frame.x(), top - (frame.y() + frame.height()), frame.width(), frame.height());
}
