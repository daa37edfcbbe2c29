#include "platform/sim/SimWindowPicture.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

namespace {

QString sizeText(const QSizeF &size) {
    return QStringLiteral("%1 × %2").arg(qRound(size.width())).arg(qRound(size.height()));
}

} // namespace

QImage SimWindowPicture(const SimWindowLook &look, const QSize &pixels) {
    if (pixels.isEmpty())
        return {};
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    SimPaintWindow(painter, look, QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter.end();
    picture.setColorSpace(look.colorSpace);
    return picture;
}

void SimPaintWindow(QPainter &painter, const SimWindowLook &look, const QRectF &frame) {
    if (frame.isEmpty())
        return;
    const QColor body = look.color.isValid() ? look.color : QColor(Qt::gray);
    // Drawn in the window's own points, so text keeps its place at any scale.
    const QSizeF points = look.size.isEmpty() ? frame.size() : look.size;
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(frame.topLeft());
    painter.scale(frame.width() / points.width(), frame.height() / points.height());
    painter.fillRect(QRectF(QPointF(0, 0), points), body.lighter(115));

    const double bar = std::min(SimWindowTitleBarHeight, points.height() / 4);
    painter.fillRect(QRectF(0, 0, points.width(), bar),
                     look.key ? body.darker(140) : QColor(0x9A, 0x9A, 0x9A));
    QFont font = painter.font();
    font.setPixelSize(std::max(1, int(bar * 0.55)));
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(
        QRectF(bar * 0.4, 0, points.width() - bar * 0.8, bar), Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(look.title, Qt::ElideRight, int(points.width() - bar * 0.8)));

    font.setPixelSize(std::max(1, int(std::min(points.width() / 8, (points.height() - bar) / 3))));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(body.darker(200));
    painter.drawText(QRectF(0, bar, points.width(), points.height() - bar), Qt::AlignCenter,
                     sizeText(points));
    painter.restore();
}
