/*
 * Decides whether a point lies on the way from a Dock icon to its preview panel. The edge picks
 * four corners, listed in order around the outline, and one point test on the closed polygon gives
 * the answer.
 */
#include "dockpreview/DPBridge.h"

#include <QPolygonF>

namespace {

constexpr double kMargin = 8;

} // namespace

bool DPInBridge(qint64 edge, const QPointF &point, const QRectF &icon, const QRectF &panel) {
    QPolygonF quad;
    switch (edge) {
    case 0:
        // Both ends reach 8 pt into their rectangles: an icon top at 900 and a panel bottom at 850
        // give a bridge from y 908 up to 842.
        quad << QPointF(icon.left() - kMargin, icon.top() + kMargin)
             << QPointF(panel.left(), panel.bottom() - kMargin)
             << QPointF(panel.right(), panel.bottom() - kMargin)
             << QPointF(icon.right() + kMargin, icon.top() + kMargin);
        break;
    case 1:
        quad << QPointF(icon.right() - kMargin, icon.top() - kMargin)
             << QPointF(panel.left() + kMargin, panel.top())
             << QPointF(panel.left() + kMargin, panel.bottom())
             << QPointF(icon.right() - kMargin, icon.bottom() + kMargin);
        break;
    default:
        quad << QPointF(icon.left() + kMargin, icon.top() - kMargin)
             << QPointF(panel.right() - kMargin, panel.top())
             << QPointF(panel.right() - kMargin, panel.bottom())
             << QPointF(icon.left() + kMargin, icon.bottom() + kMargin);
        break;
    }
    quad << quad.first();
    return quad.containsPoint(point, Qt::WindingFill);
}
