#include "app/QYAppIconView.h"

#include "app/LYMenuBarIcon.h"
#include "ui/QYColor.h"

#include <QPainter>
#include <QPainterPath>

void QYAppIconView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = height() / 36.0;
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 8 * scale, 8 * scale);
    painter.fillPath(tile, QYColor(QYColorRole::Accent).resolve(palette()));
    QImage mark = LYMenuBarIcon(devicePixelRatioF() * 1.4 * scale);
    QPainter tint(&mark);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(mark.rect(), Qt::white);
    tint.end();
    const QSizeF size = mark.deviceIndependentSize() * scale;
    painter.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size),
                      mark);
}
