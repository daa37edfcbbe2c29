/*
 * Paints a 96 by 96 pixmap from two strings of a JSON entry: bundleID picks the tile's hue and
 * name supplies the letter.
 */
#include "ui/LYApplicationIcon.h"

#include "ui/QYFont.h"

#include <QColor>
#include <QPainter>

QPixmap LYApplicationIcon(const QJsonObject &entry) {
    const QString name = entry.value(QStringLiteral("name")).toString();
    QPixmap pixmap(96, 96);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The modulo comes before the cast to int, so the hue stays within 0 to 359 however large the
    // hash is.
    const QColor tile =
        QColor::fromHsv(int(qHash(entry.value(QStringLiteral("bundleID")).toString()) % 360), 140, 200);
    painter.setBrush(tile);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 4, 88, 88), 20, 20);
    painter.setPen(Qt::white);
    painter.setFont(QYSystemFont(40, QFont::DemiBold));
    painter.drawText(QRectF(0, 0, 96, 96), Qt::AlignCenter, name.left(1));
    return pixmap;
}
