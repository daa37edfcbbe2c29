/*
 * Paints the icon afresh on each paint event, in device pixels so it stays sharp on scaled
 * displays.
 */
#include "app/QYAppIconView.h"

#include "app/QYAppIcon.h"
#include "ui/QYColor.h"

#include <QPainter>

void QYAppIconView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const int pixels = qRound(height() * devicePixelRatioF());
    painter.drawImage(QRectF(rect()),
                      QYAppIconImage(pixels, QYColor(QYColorRole::Accent).resolve(palette())));
}
