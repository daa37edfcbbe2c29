#pragma once

#include <QColor>
#include <QPointF>

class QPainter;
class QPainterPath;

// A soft shadow under the shape, as a drawing's shadow setting gives one: the
// shape moved by offset (y down) in the colour, its edge fading out over
// blurRadius points. The shape itself is not drawn; draw it afterwards. The
// fade is linear, built from widening strokes, which is cheap enough for
// every card on every draw.
void QYDrawShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, double blurRadius,
                  const QPointF &offset);
