/*
 * Draws a list of display records as a scaled map and describes the same list in words for
 * assistive technology. setDisplays stores the list, renews the description and schedules a
 * repaint. paintEvent then asks displayRects for the boxes, which are worked out from the widget's
 * current size on each call, so resizing needs no extra step. Box i belongs to record i, which is
 * how painting finds the name and resolution to write into it.
 */
#include "layouts/QYDisplayView.h"

#include "base/QYIsolatedName.h"
#include "ui/QYColor.h"
#include "ui/QYFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr double kInset = 3;
// Lower boxes get an outline without text. The two lines reach from 19 above the centre to 18
// below it, 37 in all, so this height leaves some air around them.
constexpr double kTextMinimumHeight = 46;

QRectF frameOf(const QJsonObject &display) {
    return QRectF(display.value(QStringLiteral("x")).toDouble(),
                  display.value(QStringLiteral("y")).toDouble(),
                  display.value(QStringLiteral("width")).toDouble(),
                  display.value(QStringLiteral("height")).toDouble());
}

QString rawName(const QJsonObject &display) {
    const QString name = display.value(QStringLiteral("name")).toString();
    return name.isEmpty() ? QStringLiteral("显示器") : name;
}

QString number(double value) {
    return QString::number(value, 'f', 0);
}

void drawLine(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
              const QColor &color) {
    painter.setFont(font);
    painter.setPen(color);
    const QString elided = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, elided);
}

} // namespace

QYDisplayView::QYDisplayView(QWidget *parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("显示器排列预览"));
}

void QYDisplayView::setDisplays(const QJsonArray &displays) {
    displays_ = displays;
    // Must follow the assignment, because accessibilityValue reads displays_.
    setAccessibleDescription(accessibilityValue());
    update();
}

QString QYDisplayView::displayName(const QJsonObject &display) {
    const QString name = rawName(display);
    if (name == QStringLiteral("Built-in Retina Display") || name == QStringLiteral("Color LCD"))
        return QStringLiteral("内建显示屏");
    return name;
}

QString QYDisplayView::accessibilityValue() const {
    QStringList parts;
    for (const QJsonValue &value : displays_) {
        const QJsonObject display = value.toObject();
        const QRectF frame = frameOf(display);
        // Uses rawName, so a built-in panel is described by its system name, while the map shows
        // the name from displayName.
        parts << QStringLiteral("%1，%2 × %3，位置 %4, %5")
                     .arg(rawName(display), number(frame.width()), number(frame.height()), number(frame.x()),
                          number(frame.y()));
    }
    return parts.join(QStringLiteral("；"));
}

QList<QRectF> QYDisplayView::displayRects() const {
    if (displays_.isEmpty())
        return {};
    QRectF united;
    for (const QJsonValue &value : displays_) {
        const QRectF frame = frameOf(value.toObject());
        // A null rectangle means that no frame has been taken in yet; the first one becomes the
        // bounds as it is.
        united = united.isNull() ? frame : united.united(frame);
    }
    // Bounds without width or height would lead to a division by zero below; the empty list leaves
    // the map blank.
    if (united.width() <= 0 || united.height() <= 0)
        return {};
    // The smaller ratio makes the map fit both ways. Two 1920 × 1080 displays side by side in a
    // widget of 352 × 144 give min(320 / 3840, 120 / 1080) = 1/12, so the map measures 320 × 90
    // with margins of 16 and 27.
    const double scale = std::min((width() - 32) / united.width(), (height() - 24) / united.height());
    const double marginX = (width() - united.width() * scale) / 2;
    const double marginY = (height() - united.height() * scale) / 2;
    QList<QRectF> rects;
    for (const QJsonValue &value : displays_) {
        const QRectF frame = frameOf(value.toObject());
        // Global y grows downward like the widget's, so the topmost display
        // is drawn at the top.
        const QRectF drawn((frame.x() - united.x()) * scale + marginX,
                           (frame.y() - united.y()) * scale + marginY, frame.width() * scale,
                           frame.height() * scale);
        // Displays that touch are drawn 6 apart; in the example above a box 160 wide shrinks to
        // 154.
        rects << drawn.adjusted(kInset, kInset, -kInset, -kInset);
    }
    return rects;
}

void QYDisplayView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QYColor(QYColorRole::Accent).resolve(palette());
    QColor fill = accent;
    fill.setAlphaF(0.07f);
    const QList<QRectF> rects = displayRects();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRectF box = rects[i];
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        painter.fillPath(path, fill);
        // Set for each box, since drawLine leaves its text colour as the painter's pen.
        painter.setPen(QPen(accent, 1.25));
        painter.drawPath(path);
        if (box.height() < kTextMinimumHeight)
            continue;
        const QJsonObject display = displays_[i].toObject();
        const QRectF frame = frameOf(display);
        // The font grows with the box between widths of 144 (size 9) and 192 (size 12) and stays
        // at the limits outside them.
        const double size = std::clamp(box.width() * 0.0625, 9.0, 12.0);
        const double centre = box.center().y();
        const QRectF nameBox(box.x() + 7, centre - 1 - 18, box.width() - 14, 18);
        drawLine(painter, nameBox, QYIsolatedName(displayName(display), nameBox.width()),
                 QYSystemFont(size, QFont::Medium), QYColor(QYColorRole::Label).resolve(palette()));
        drawLine(painter, QRectF(box.x() + 7, centre + 1, box.width() - 14, 17),
                 QStringLiteral("%1 × %2").arg(number(frame.width()), number(frame.height())),
                 QYMonospacedFont(size - 1), QYColor(QYColorRole::SecondaryLabel).resolve(palette()));
    }
}
