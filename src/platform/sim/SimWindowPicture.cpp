#include "platform/sim/SimWindowPicture.h"

#include "base/QYIsolatedName.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimPictureCache.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

// The size label's largest font in the pixels the painter draws in: a window
// as large as a world may have (100000 points) would otherwise write its size
// in glyphs of 12,500 pixels, a picture of gigabytes drawn anew at every paint.
constexpr double kLargestSizeLabel = 160;

// How many of the painter's pixels a unit of its transform takes, the larger
// of the two directions.
double pictureScale(const QTransform &transform) {
    return std::max(std::hypot(transform.m11(), transform.m12()),
                    std::hypot(transform.m21(), transform.m22()));
}

QString sizeText(const QSizeF &size) {
    return QStringLiteral("%1 × %2").arg(qRound(size.width())).arg(qRound(size.height()));
}

// The size written large in the middle of a window drawn at its true size,
// as a picture: the glyphs' own pixels, with where they lie in a box of the
// text's size. The glyphs are too large for Qt's glyph cache, so drawing them
// fills their outlines every time, by far the costliest part of a window's
// drawing, while the desktop viewer draws the same labels again on every
// move. Pictures are kept up to a bound, for any thread: room for the labels
// of the windows on show at their present sizes, while labels of sizes no
// window has any more soon give way.
struct SizeLabel {
    QImage ink;
    QSize box;
};

// The smallest part of a picture that holds every pixel that is not
// transparent.
QRect inkOf(const QImage &picture) {
    QRect ink;
    for (int y = 0; y < picture.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        const auto *end = row + picture.width();
        const auto *first = std::find_if(row, end, [](QRgb pixel) { return qAlpha(pixel) != 0; });
        if (first == end)
            continue;
        const auto last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first),
                                       [](QRgb pixel) { return qAlpha(pixel) != 0; });
        ink |= QRect(int(first - row), y, int(last.base() - first), 1);
    }
    return ink;
}

SizeLabel drawnSizeLabel(const QString &text, const QFont &font, const QColor &color) {
    const QFontMetricsF metrics(font);
    // Room for glyphs that reach beyond their advance.
    const double margin = std::ceil(font.pixelSize() * 0.2);
    const QSize size(int(std::ceil(metrics.horizontalAdvance(text) + 2 * margin)),
                     int(std::ceil(metrics.height() + 2 * margin)));
    QImage whole(size, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(QPointF(0, 0), QSizeF(size)), Qt::AlignCenter, text);
    painter.end();
    // Transparent pixels change nothing where the label is drawn.
    const QRect ink = inkOf(whole);
    SizeLabel label{whole.copy(ink), size};
    label.ink.setOffset(ink.topLeft());
    return label;
}

SizeLabel sizeLabel(const QString &text, const QFont &font, const QColor &color) {
    static SimPictureCache<SizeLabel> labels(4 << 20); // bytes
    return labels.picture(
        QStringLiteral("%1|%2|%3").arg(text).arg(font.pixelSize()).arg(color.rgba()),
        [&] { return drawnSizeLabel(text, font, color); },
        [](const SizeLabel &label) { return label.ink.sizeInBytes(); });
}

// The label centred in box, as drawText would centre it.
void paintSizeLabel(QPainter &painter, const QRectF &box, const QString &text) {
    if (painter.transform().isScaling() || painter.transform().isRotating()) {
        painter.drawText(box, Qt::AlignCenter, text);
        return;
    }
    const SizeLabel label = sizeLabel(text, painter.font(), painter.pen().color());
    const QPointF corner = box.center() - QPointF(label.box.width(), label.box.height()) / 2;
    painter.drawImage(QPointF(std::round(corner.x()), std::round(corner.y())) + label.ink.offset(),
                      label.ink);
}

double titleBarHeight(const QSizeF &points) {
    return std::min(SimWindowTitleBarHeight, points.height() / 4);
}

// The pane's one row, under the title bar.
QRectF paneRowFrame(const QSizeF &points) {
    return QRectF(16, titleBarHeight(points) + 16, points.width() - 32, 48);
}

// The row as the settings window draws it: the application's icon and name,
// and the switch, green with its knob at the right when on.
void paintPaneRow(QPainter &painter, const SimPaneRow &row, const QSizeF &points) {
    const QRectF frame = paneRowFrame(points);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawRoundedRect(frame, 10, 10);
    const QRectF icon(frame.left() + 10, frame.center().y() - 14, 28, 28);
    painter.drawImage(icon, SimApplication::tileIcon(row.color, row.application));
    QFont font = painter.font();
    font.setPixelSize(15);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(QColor(0x22, 0x22, 0x22));
    const QRectF toggle = SimPaneSwitchFrame(points);
    painter.drawText(
        QRectF(icon.right() + 12, frame.top(), toggle.left() - icon.right() - 24, frame.height()),
        Qt::AlignVCenter | Qt::AlignLeft, row.application);
    painter.setPen(Qt::NoPen);
    painter.setBrush(row.on ? QColor(0x34, 0xC7, 0x59) : QColor(0xC8, 0xC8, 0xCC));
    const double radius = toggle.height() / 2;
    painter.drawRoundedRect(toggle, radius, radius);
    painter.setBrush(Qt::white);
    const QPointF knob(row.on ? toggle.right() - radius : toggle.left() + radius, toggle.center().y());
    painter.drawEllipse(knob, radius - 2, radius - 2);
}

} // namespace

QRectF SimPaneSwitchFrame(const QSizeF &windowSize) {
    const QRectF row = paneRowFrame(windowSize);
    return QRectF(row.right() - 12 - 44, row.center().y() - 13, 44, 26);
}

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

    const double bar = titleBarHeight(points);
    const QRectF titleBar(0, 0, points.width(), bar);
    painter.fillRect(titleBar, look.key ? body.darker(140) : QColor(0x9A, 0x9A, 0x9A));
    QFont font = painter.font();
    font.setPixelSize(std::max(1, int(bar * 0.55)));
    font.setBold(false);
    painter.setFont(font);
    // Eliding and shaping the title is the costliest part here: a repaint of
    // another part of the window (a strip of the screen, the pointer's trail)
    // leaves it out.
    if (!painter.hasClipping() || painter.clipBoundingRect().intersects(titleBar.adjusted(0, -bar, 0, bar))) {
        const double room = points.width() - bar * 0.8;
        painter.setPen(Qt::white);
        painter.drawText(
            QRectF(bar * 0.4, 0, room, bar), Qt::AlignVCenter | Qt::AlignLeft,
            painter.fontMetrics().elidedText(QYIsolatedName(look.title, room), Qt::ElideRight, int(room)));
    }

    font.setPixelSize(std::max(1, int(std::min({points.width() / 8, (points.height() - bar) / 3,
                                                kLargestSizeLabel / pictureScale(painter.transform())}))));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(body.darker(200));
    paintSizeLabel(painter, QRectF(0, bar, points.width(), points.height() - bar), sizeText(points));
    if (look.paneRow)
        paintPaneRow(painter, *look.paneRow, points);
    painter.restore();
}
