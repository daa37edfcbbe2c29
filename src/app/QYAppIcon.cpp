/*
 * Paints the icon at a requested pixel size, with corners and mark scaled in proportion, and
 * bundles seven such sizes into one window icon.
 */
#include "app/QYAppIcon.h"

#include "app/LYMenuBarIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QImage QYAppIconImage(int pixels, const QColor &tile) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn for 36 points, the sidebar's size.
    const double scale = pixels / 36.0;
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, pixels, pixels), 8 * scale, 8 * scale);
    painter.fillPath(rounded, tile);
    QImage mark = LYMenuBarIcon(scale);
    QPainter tint(&mark);
    // SourceIn keeps the mark's alpha and replaces only its colour, so the mark's shape turns
    // white; the default mode would fill its whole rectangle with white.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(mark.rect(), Qt::white);
    tint.end();
    const QSizeF size(mark.size());
    painter.drawImage(QRectF(QPointF((pixels - size.width()) / 2, (pixels - size.height()) / 2), size), mark);
    return image;
}

QIcon QYAppIcon() {
    QIcon icon;
    for (const int pixels : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(QYAppIconImage(pixels)));
    return icon;
}
