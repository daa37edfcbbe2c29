#include "ui/QYSurface.h"

#include <QPainter>
#include <QPainterPath>

QYSurface::QYSurface(QWidget *parent) : QYSurface(QRect(), parent) {}

QYSurface::QYSurface(const QRect &frame, QWidget *parent) : QWidget(parent) {
    if (!frame.isNull())
        setGeometry(frame);
}

void QYSurface::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a point so the one-point outline lies on whole pixels.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius_, cornerRadius_);
    const QColor fill = fillColor_.resolve(palette());
    painter.fillPath(path, fill);
    if (drawsBorder_) {
        const QColor separator = QYColor(QYColorRole::Separator).resolve(palette());
        // Mitred joins keep square corners square.
        painter.strokePath(
            path, QPen(QYBlend(fill, separator, 0.16), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    }
}
