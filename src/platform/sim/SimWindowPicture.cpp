#include "platform/sim/SimWindowPicture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <array>

namespace {

constexpr double kCornerRadius = 10;
constexpr double kButtonDiameter = 12;

QString sizeText(const QSizeF &size) {
    return QStringLiteral("%1 × %2").arg(QString::number(size.width(), 'f', 0),
                                         QString::number(size.height(), 'f', 0));
}

} // namespace

SimWindowPicture::SimWindowPicture(QString title, QColor color, bool key)
    : title_(std::move(title)), color_(color.isValid() ? color : QColor(Qt::gray)), key_(key) {}

void SimWindowPicture::paint(QPainter &painter, const QRectF &frame) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(frame, kCornerRadius, kCornerRadius);
    painter.setClipPath(outline);

    const double bar = std::min(kTitleBarHeight, frame.height());
    const QRectF titleBar(frame.topLeft(), QSizeF(frame.width(), bar));
    const QRectF content = frame.adjusted(0, bar, 0, 0);
    painter.fillRect(content, color_);
    painter.fillRect(titleBar, key_ ? QColor(0xE8, 0xE8, 0xE8) : QColor(0xF4, 0xF4, 0xF4));

    static const std::array<QColor, 3> buttons{QColor(0xFF, 0x5F, 0x57), QColor(0xFE, 0xBC, 0x2E),
                                               QColor(0x28, 0xC8, 0x40)};
    painter.setPen(Qt::NoPen);
    for (size_t i = 0; i < buttons.size(); ++i) {
        painter.setBrush(key_ ? buttons[i] : QColor(0xD0, 0xD0, 0xD0));
        painter.drawEllipse(QPointF(frame.left() + 14 + 20 * double(i), frame.top() + bar / 2),
                            kButtonDiameter / 2, kButtonDiameter / 2);
    }

    QFont font = painter.font();
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(key_ ? QColor(0x33, 0x33, 0x33) : QColor(0x99, 0x99, 0x99));
    const QRectF titleArea = titleBar.adjusted(74, 0, -12, 0);
    painter.drawText(titleArea, Qt::AlignCenter,
                     QFontMetricsF(font).elidedText(title_, Qt::ElideRight, titleArea.width()));

    // The content names the window, so that a picture of it says whose it is.
    const QColor ink = color_.lightnessF() > 0.6 ? QColor(0, 0, 0, 150) : QColor(255, 255, 255, 200);
    painter.setPen(ink);
    font.setPixelSize(int(std::clamp(content.height() / 12, 10.0, 28.0)));
    painter.setFont(font);
    const QRectF label = content.adjusted(12, 12, -12, -12);
    painter.drawText(label, Qt::AlignCenter | Qt::TextWordWrap,
                     QFontMetricsF(font).elidedText(title_, Qt::ElideRight, label.width() * 2));
    font.setBold(false);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(label, Qt::AlignRight | Qt::AlignBottom, sizeText(frame.size()));

    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
    painter.drawPath(outline);
    painter.restore();
}

QImage SimWindowPicture::image(const QSizeF &size, double scale) const {
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paint(painter, QRectF(QPointF(0, 0), size));
    return image;
}
