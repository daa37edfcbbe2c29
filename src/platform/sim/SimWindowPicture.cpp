#include "platform/sim/SimWindowPicture.h"

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <algorithm>

namespace {

constexpr double TitleBarHeight = 28; // points, as a regular window's

QString sizeText(const QSizeF &size) {
    return QStringLiteral("%1 × %2").arg(qRound(size.width())).arg(qRound(size.height()));
}

} // namespace

QImage SimWindowPicture(const SimWindowLook &look, const QSize &pixels) {
    if (pixels.isEmpty())
        return {};
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    const QColor body = look.color.isValid() ? look.color : QColor(Qt::gray);
    picture.fill(body.lighter(115));
    // Drawn in the window's own points, so text keeps its place at any scale.
    const QSizeF points = look.size.isEmpty() ? QSizeF(pixels) : look.size;
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.scale(pixels.width() / points.width(), pixels.height() / points.height());

    const double bar = std::min(TitleBarHeight, points.height() / 4);
    painter.fillRect(QRectF(0, 0, points.width(), bar), body.darker(140));
    QFont font = painter.font();
    font.setPixelSize(std::max(1, int(bar * 0.55)));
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
                     sizeText(look.size.isEmpty() ? QSizeF(pixels) : look.size));
    painter.end();
    picture.setColorSpace(look.colorSpace);
    return picture;
}
