#include "ui/QYShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>

void QYDrawShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, double blurRadius,
                  const QPointF &offset) {
    if (color.alpha() == 0)
        return;
    painter.save();
    painter.translate(offset);
    const int steps = std::max(1, int(std::ceil(blurRadius)));
    // The shape at half strength, then rings that each add a share of the
    // other half, the widest first, so the strength falls off outwards.
    QColor layer = color;
    layer.setAlphaF(color.alphaF() / 2);
    painter.fillPath(shape, layer);
    layer.setAlphaF(color.alphaF() / 2 / steps);
    painter.setBrush(Qt::NoBrush);
    for (int i = steps; i >= 1; --i) {
        painter.setPen(QPen(layer, 2.0 * blurRadius * i / steps, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(shape);
    }
    painter.restore();
}
