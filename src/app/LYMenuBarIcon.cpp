/*
 * Draws a black icon on a transparent ground, two rounded blocks and a right-pointing arrow, at
 * the pixel density asked for.
 */
#include "app/LYMenuBarIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

QImage LYMenuBarIcon(double devicePixelRatio) {
    constexpr double width = 20, height = 18;
    // A ratio of 2 gives 40 × 36 pixels, while drawing below stays in 20 × 18 units.
    QImage image(QSize(qRound(width * devicePixelRatio), qRound(height * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is specified with the origin at the lower left.
    painter.translate(0, height);
    // With the shift before it, y becomes 18 - y: the arrow's 5.25 lands 12.75 below the top.
    painter.scale(1, -1);

    QPainterPath blocks;
    blocks.addRoundedRect(QRectF(1, 2, 6, 14), 1.5, 1.5);
    blocks.addRoundedRect(QRectF(9, 10, 10, 6), 1.5, 1.5);
    painter.fillPath(blocks, Qt::black);

    QPainterPath arrow;
    arrow.moveTo(9.75, 5.25);
    arrow.lineTo(18.25, 5.25);
    arrow.moveTo(15.75, 7.75);
    arrow.lineTo(18.25, 5.25);
    arrow.lineTo(15.75, 2.75);
    painter.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(arrow);
    return image;
}
