/*
 * Draws named symbols as vectors, either straight into a painter or through an icon. A static
 * table maps each name to a function that draws on a 20 by 20 grid with the pen it is given.
 * QYDrawSymbol looks the name up, runs the function on a transparent image scaled to the target's
 * pixels and copies that image into place. QYSymbolIcon takes the same path through an icon
 * engine, which keeps the name, tint and weight and draws anew for each paint. Solid parts take
 * their colour from the pen, as outlines do.
 */
#include "ui/QYSymbol.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <cmath>
#include <functional>

namespace {

// Every symbol is drawn on a 20 x 20 grid; the painter is scaled to the target.
using Drawing = std::function<void(QPainter &)>;

// Runs clockwise from the top point; the left side mirrors the right about x = 10, so a change to
// one side needs its twin.
QPainterPath shield() {
    QPainterPath path;
    path.moveTo(10, 2);
    path.lineTo(17, 4.8);
    path.lineTo(17, 10);
    path.cubicTo(17, 14, 14, 17, 10, 18.5);
    path.cubicTo(6, 17, 3, 14, 3, 10);
    path.lineTo(3, 4.8);
    path.closeSubpath();
    return path;
}

// The brush stays empty, so the pen is the one place a drawing can read its colour from.
void fill(QPainter &p, const QPainterPath &path) {
    p.fillPath(path, p.pen().color());
}

// The radius is in grid units and does not grow with the weight, as strokes do.
void dot(QPainter &p, double x, double y, double radius = 1.1) {
    QPainterPath path;
    path.addEllipse(QPointF(x, y), radius, radius);
    fill(p, path);
}

// Left open: an outline that should close repeats its first point, as the folder does.
void polyline(QPainter &p, std::initializer_list<QPointF> points) {
    p.drawPolyline(points.begin(), int(points.size()));
}

// Closes itself, so callers list each corner once and an outlined polygon gets a proper join at
// its first corner.
QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

void circle(QPainter &p, double radius = 8) {
    p.drawEllipse(QPointF(10, 10), radius, radius);
}

// An arc around `centre` from `start` degrees (counter-clockwise positive, 0 at
// three o'clock) over `span`, with an arrow head at its end.
void arcArrow(QPainter &p, QPointF centre, double radius, double start, double span) {
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, span);
    p.drawPath(arc);
    const QPointF tip = arc.currentPosition();
    // The direction of travel is a quarter turn from the end angle, ahead for a counter-clockwise
    // arc and back for a clockwise one: arrow.clockwise ends at 240 - 270 = -30 degrees, so its
    // head points along -120, down and to the left.
    const double tangent = qDegreesToRadians(start + span + (span > 0 ? 90 : -90));
    // Angles count counter-clockwise while y grows downwards, hence the negated sine.
    const QPointF forward(std::cos(tangent), -std::sin(tangent));
    const QPointF side(-forward.y(), forward.x());
    // The head starts 0.8 behind the arc's end, so it overlaps the stroke and leaves no gap.
    fill(p,
         polygon({tip + forward * 2.6, tip - forward * 0.8 + side * 2.6, tip - forward * 0.8 - side * 2.6}));
}

void hand(QPainter &p) {
    p.drawRoundedRect(QRectF(5, 9, 10, 8.5), 3.5, 3.5);
    // Pairs of a finger's x and its top; the fingers start at 9.5, just inside the palm's upper
    // edge at 9, so they join it.
    for (const auto &[x, top] : {std::pair{6.5, 5.5}, {9, 3.5}, {11.5, 4}, {14, 6}})
        p.drawLine(QPointF(x, 9.5), QPointF(x, top));
}

// The stand takes 2 more units below the given screen: the one in display.2 ends at 15 and its
// foot lies at 17.
void monitor(QPainter &p, QRectF screen) {
    p.drawRoundedRect(screen, 1.2, 1.2);
    const double x = screen.center().x();
    p.drawLine(QPointF(x, screen.bottom()), QPointF(x, screen.bottom() + 2));
    p.drawLine(QPointF(x - 2.5, screen.bottom() + 2), QPointF(x + 2.5, screen.bottom() + 2));
}

void twoRectangles(QPainter &p) {
    p.drawRoundedRect(QRectF(6.5, 3, 10.5, 8.5), 1.5, 1.5);
    p.drawRoundedRect(QRectF(3, 7.5, 10.5, 8.5), 1.5, 1.5);
}

// The backward figure is the forward one mirrored about x = 10: the bar at 16 goes to 4, the tip
// at 14 to 6.
void skipEnd(QPainter &p, bool forward) {
    const double bar = forward ? 16 : 4;
    p.drawLine(QPointF(bar, 4.5), QPointF(bar, 15.5));
    const double base = forward ? 5 : 15, tip = forward ? 14 : 6;
    fill(p, polygon({{base, 4.5}, {tip, 10}, {base, 15.5}}));
}

// Built on the first call and not changed afterwards, so the iterator QYDrawSymbol holds stays
// valid while it draws.
const QHash<QString, Drawing> &drawings() {
    static const QHash<QString, Drawing> table{
        {"square.grid.2x2",
         [](QPainter &p) {
             for (const double x : {3.0, 11.0})
                 for (const double y : {3.0, 11.0})
                     p.drawRoundedRect(QRectF(x, y, 6, 6), 1.5, 1.5);
         }},
        {"rectangle.3.group",
         [](QPainter &p) {
             p.drawRoundedRect(QRectF(2, 4, 9, 12), 1.5, 1.5);
             p.drawRoundedRect(QRectF(13, 4, 5, 5), 1.2, 1.2);
             p.drawRoundedRect(QRectF(13, 11, 5, 5), 1.2, 1.2);
         }},
        {"circle.lefthalf.filled",
         [](QPainter &p) {
             circle(p, 7.5);
             QPainterPath half;
             half.moveTo(10, 2.5);
             // From twelve o'clock counter-clockwise to six, on the same radius as the circle;
             // closing the path adds the straight edge.
             half.arcTo(QRectF(2.5, 2.5, 15, 15), 90, 180);
             half.closeSubpath();
             fill(p, half);
         }},
        {"gearshape",
         [](QPainter &p) {
             circle(p, 5.5);
             circle(p, 2.2);
             for (int i = 0; i < 8; ++i) {
                 const double a = qDegreesToRadians(i * 45.0);
                 p.drawLine(QPointF(10 + 5.5 * std::cos(a), 10 + 5.5 * std::sin(a)),
                            QPointF(10 + 8 * std::cos(a), 10 + 8 * std::sin(a)));
             }
         }},
        {"clock.arrow.circlepath",
         [](QPainter &p) {
             // Clockwise from 200 degrees to -120, which leaves a gap of 40 degrees at the lower
             // left.
             arcArrow(p, {10.5, 10}, 7, 200, -320);
             polyline(p, {{10.5, 6}, {10.5, 10}, {13.5, 12}});
         }},
        {"rectangle.on.rectangle", twoRectangles},
        {"plus.rectangle.on.rectangle",
         [](QPainter &p) {
             twoRectangles(p);
             // The plus is centred on the front rectangle, at (3 + 10.5 / 2, 7.5 + 8.5 / 2) =
             // (8.25, 11.75); moving that rectangle means moving these lines.
             p.drawLine(QPointF(8.25, 9.5), QPointF(8.25, 14));
             p.drawLine(QPointF(6, 11.75), QPointF(10.5, 11.75));
         }},
        {"dock.rectangle",
         [](QPainter &p) {
             p.drawRoundedRect(QRectF(2, 3, 16, 14), 2, 2);
             p.drawLine(QPointF(2, 13), QPointF(18, 13));
         }},
        {"info.circle",
         [](QPainter &p) {
             circle(p);
             dot(p, 10, 6);
             p.drawLine(QPointF(10, 9), QPointF(10, 14.5));
         }},
        {"questionmark.circle",
         [](QPainter &p) {
             circle(p);
             QPainterPath mark;
             mark.moveTo(7.3, 7.8);
             mark.cubicTo(7.3, 4.6, 12.9, 4.6, 12.9, 7.8);
             mark.cubicTo(12.9, 9.8, 10, 9.8, 10, 12);
             p.drawPath(mark);
             dot(p, 10, 14.6);
         }},
        {"ellipsis.circle",
         [](QPainter &p) {
             circle(p);
             for (const double x : {6.0, 10.0, 14.0})
                 dot(p, x, 10);
         }},
        {"square.and.arrow.down",
         [](QPainter &p) {
             // The box stays open between x 6.5 and 13.5, where the arrow passes through.
             polyline(p, {{6.5, 8}, {3.5, 8}, {3.5, 18}, {16.5, 18}, {16.5, 8}, {13.5, 8}});
             p.drawLine(QPointF(10, 2), QPointF(10, 13));
             polyline(p, {{6.5, 9.5}, {10, 13}, {13.5, 9.5}});
         }},
        {"arrow.counterclockwise",
         [](QPainter &p) {
             arcArrow(p, {10, 10.5}, 7, -60, 270);
         }},
        {"arrow.clockwise",
         [](QPainter &p) {
             // Mirrors arrow.counterclockwise: a start at s becomes 180 - s, so -60 turns into
             // 240, and the span changes its sign.
             arcArrow(p, {10, 10.5}, 7, 240, -270);
         }},
        {"arrow.triangle.2.circlepath",
         [](QPainter &p) {
             arcArrow(p, {10, 10}, 7, 160, -130);
             // The first arc turned by 180 degrees; gaps of 50 degrees remain between the two.
             arcArrow(p, {10, 10}, 7, -20, -130);
         }},
        {"display.2",
         [](QPainter &p) {
             p.drawRoundedRect(QRectF(8, 2, 10, 7), 1.2, 1.2);
             monitor(p, QRectF(2, 7, 11, 8));
         }},
        {"laptopcomputer",
         [](QPainter &p) {
             p.drawRoundedRect(QRectF(4, 4, 12, 9), 1.2, 1.2);
             p.drawLine(QPointF(1.5, 15.5), QPointF(18.5, 15.5));
         }},
        {"slider.horizontal.3",
         [](QPainter &p) {
             // Pairs of a track's y and its knob's x.
             for (const auto &[y, knob] : {std::pair{5.0, 7.0}, {10.0, 13.0}, {15.0, 9.0}}) {
                 p.drawLine(QPointF(3, y), QPointF(17, y));
                 dot(p, knob, y, 2);
             }
         }},
        {"trash",
         [](QPainter &p) {
             p.drawLine(QPointF(3, 5), QPointF(17, 5));
             polyline(p, {{8, 5}, {8, 3}, {12, 3}, {12, 5}});
             polyline(p, {{5, 5}, {6, 17}, {14, 17}, {15, 5}});
             p.drawLine(QPointF(8.5, 8), QPointF(8.5, 14));
             p.drawLine(QPointF(11.5, 8), QPointF(11.5, 14));
         }},
        {"pencil",
         [](QPainter &p) {
             p.drawPath(polygon({{3.5, 16.5}, {4.5, 12.5}, {13.5, 3.5}, {16.5, 6.5}, {7.5, 15.5}}));
             // Both ends lie on the pencil's long edges, where x + y is 17 and 23.
             p.drawLine(QPointF(11.5, 5.5), QPointF(14.5, 8.5));
         }},
        {"app", [](QPainter &p) { p.drawRoundedRect(QRectF(3, 3, 14, 14), 3.5, 3.5); }},
        {"folder",
         [](QPainter &p) {
             polyline(
                 p,
                 {{2.5, 15.5}, {2.5, 4.5}, {7.5, 4.5}, {9.5, 6.5}, {17.5, 6.5}, {17.5, 15.5}, {2.5, 15.5}});
             p.drawLine(QPointF(2.5, 9), QPointF(17.5, 9));
         }},
        {"checkmark.shield.fill",
         [](QPainter &p) {
             fill(p, shield());
             p.save();
             // Clear erases whatever the pen's colour, while the pen's width still sets how wide
             // the check mark is cut. Restoring the painter brings the normal mode back.
             p.setCompositionMode(QPainter::CompositionMode_Clear);
             polyline(p, {{6.8, 10}, {9.2, 12.5}, {13.4, 7.5}});
             p.restore();
         }},
        {"exclamationmark.shield",
         [](QPainter &p) {
             p.drawPath(shield());
             p.drawLine(QPointF(10, 6.5), QPointF(10, 11.5));
             dot(p, 10, 14.2);
         }},
        {"lock.shield",
         [](QPainter &p) {
             p.drawPath(shield());
             fill(p, [] {
                 QPainterPath body;
                 body.addRoundedRect(QRectF(7.2, 9.5, 5.6, 4.5), 0.8, 0.8);
                 return body;
             }());
             // drawArc counts in sixteenths of a degree, so this is the upper half of the ellipse.
             // It ends at y 9, and even the thinnest pen, 1.1 wide, reaches the body's top at 9.5
             // with its round caps.
             p.drawArc(QRectF(8.2, 6.5, 3.6, 5), 0, 180 * 16);
         }},
        {"hand.raised", hand},
        {"hand.raised.circle",
         [](QPainter &p) {
             circle(p, 9);
             p.save();
             // Shrinks the hand about its own middle, (10, 10.5): its height from 3.5 to 17.5
             // becomes 6.3 to 14.7. The strokes get thinner by the same factor.
             p.translate(10, 10.5);
             p.scale(0.6, 0.6);
             p.translate(-10, -10.5);
             hand(p);
             p.restore();
         }},
        {"doc.on.doc",
         [](QPainter &p) {
             p.drawRoundedRect(QRectF(7.5, 2, 9, 12), 1.5, 1.5);
             p.drawRoundedRect(QRectF(3.5, 6, 9, 12), 1.5, 1.5);
         }},
        {"keyboard",
         [](QPainter &p) {
             p.drawRoundedRect(QRectF(1.5, 5, 17, 10.5), 1.8, 1.8);
             for (const double y : {8.0, 10.5})
                 for (const double x : {4.5, 7.5, 10.5, 13.5, 16.0})
                     dot(p, x, y, 0.75);
             p.drawLine(QPointF(6.5, 13), QPointF(13.5, 13));
         }},
        {"plus",
         [](QPainter &p) {
             p.drawLine(QPointF(10, 3), QPointF(10, 17));
             p.drawLine(QPointF(3, 10), QPointF(17, 10));
         }},
        {"music.note",
         [](QPainter &p) {
             polyline(p, {{13, 14}, {13, 3}, {16.5, 5}});
             // The head's right edge, 10.3 + 2.6 = 12.9, falls under the stem's stroke at 13.
             dot(p, 10.3, 14.5, 2.6);
         }},
        {"chevron.left",
         [](QPainter &p) {
             polyline(p, {{12.5, 3.5}, {6, 10}, {12.5, 16.5}});
         }},
        {"chevron.right",
         [](QPainter &p) {
             polyline(p, {{7.5, 3.5}, {14, 10}, {7.5, 16.5}});
         }},
        {"checkmark",
         [](QPainter &p) {
             polyline(p, {{4, 10.5}, {8.5, 15}, {16, 5}});
         }},
        {"macwindow",
         [](QPainter &p) {
             p.drawRoundedRect(QRectF(2, 3, 16, 14), 2, 2);
             p.drawLine(QPointF(2, 7), QPointF(18, 7));
         }},
        {"play.fill",
         [](QPainter &p) {
             fill(p, polygon({{6, 3.5}, {16.5, 10}, {6, 16.5}}));
         }},
        {"pause.fill",
         [](QPainter &p) {
             // Filled bars, so the weight does not change them.
             p.fillRect(QRectF(5, 3.5, 3.6, 13), p.pen().color());
             p.fillRect(QRectF(11.4, 3.5, 3.6, 13), p.pen().color());
         }},
        {"backward.end.fill", [](QPainter &p) { skipEnd(p, false); }},
        {"forward.end.fill", [](QPainter &p) { skipEnd(p, true); }},
    };
    return table;
}

// In grid units, so the stroke grows with the symbol: 1.5 is 3 pixels wide on a symbol of 40
// pixels.
double strokeWidth(QFont::Weight weight) {
    if (weight <= QFont::Light)
        return 1.1;
    if (weight >= QFont::DemiBold)
        return 2.0;
    return 1.5;
}

// Draws a symbol at whatever size the icon is asked for; the tint is resolved
// when drawing so a palette change shows on the next paint.
class QYSymbolEngine : public QIconEngine {
  public:
    QYSymbolEngine(QString name, QYColor tint, QFont::Weight weight)
        : name_(std::move(name)), tint_(std::move(tint)), weight_(weight) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        // An icon engine is not told which widget it paints for, so the tint follows the
        // application's palette.
        QColor color = tint_.resolve(QGuiApplication::palette());
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.35f);
        QYDrawSymbol(*painter, name_, rect, color, weight_);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap's content is undefined until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new QYSymbolEngine(name_, tint_, weight_); }
    QString key() const override { return QStringLiteral("QYSymbolEngine"); }

  private:
    QString name_;
    QYColor tint_;
    QFont::Weight weight_;
};

} // namespace

bool QYHasSymbol(const QString &name) {
    return drawings().contains(name);
}

void QYDrawSymbol(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color,
                  QFont::Weight weight) {
    const auto drawing = drawings().constFind(name);
    // An unknown name leaves the target untouched.
    if (drawing == drawings().constEnd())
        return;
    // The symbol takes the largest square centred in the rectangle: 30 by 20 gives an edge of 20,
    // placed 5 in from the left.
    const double edge = std::min(rect.width(), rect.height());
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up so the layer has no fewer pixels than its target: an edge of 13 at ratio 1.5
    // needs 19.5 and gets 20. The minimum of 1 keeps the image valid for an empty rectangle.
    const int pixels = std::max(1, int(std::ceil(edge * scale)));
    // Symbols punch holes into their own fills (the check mark in a filled
    // shield): draw on a transparent layer first so the holes show whatever
    // lies beneath instead of clearing the target.
    QImage layer(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // Its block ends this painter before the finished layer is used below.
        QPainter symbol(&layer);
        symbol.setRenderHint(QPainter::Antialiasing);
        symbol.scale(pixels / 20.0, pixels / 20.0);
        symbol.setPen(QPen(color, strokeWidth(weight), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        (*drawing)(symbol);
    }
    layer.setDevicePixelRatio(scale);
    painter.drawImage(QRectF(rect.center().x() - edge / 2, rect.center().y() - edge / 2, edge, edge), layer);
}

QIcon QYSymbolIcon(const QString &name, const QYColor &tint, QFont::Weight weight) {
    if (!QYHasSymbol(name))
        return QIcon();
    // The icon takes ownership of the engine.
    return QIcon(new QYSymbolEngine(name, tint, weight));
}
