/*
 * Computes and compares window rectangles. Fixed actions become fractions of a usable area in
 * fractionsOf, and QLGeometry scales those to points, while centring and corner moves keep the
 * window's own size. Stored regions are read from JSON and mapped onto a target screen by
 * QLRegionRect, which limits the size before QLClampedInto shifts the origin. QLScreenForRect
 * decides which screen a rectangle belongs to. Nothing here keeps state, so results depend on the
 * arguments alone.
 */
#include "quicklayout/QLGeometry.h"

#include "base/QLNumber.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLimit = 100000;

// Inclusive: a difference of exactly 3 still agrees, 3.5 does not. NaN compares false, so a frame
// with a NaN coordinate agrees with nothing, itself included.
bool near(double a, double b) {
    return std::abs(a - b) <= QLTolerance;
}

// A usable-area fraction: size factor and origin factor of an action.
struct Fractions {
    double sx = 1, sy = 1, ox = 0, oy = 0;
};

// Origin factors count from the usable area's top left corner, so oy = 0.5 is the lower half
// because y grows downwards.
Fractions fractionsOf(const QString &action) {
    constexpr double third = 1.0 / 3.0;
    constexpr double twoThirds = 2.0 / 3.0;
    if (action == QLatin1String("left"))
        return {0.5, 1, 0, 0};
    if (action == QLatin1String("right"))
        return {0.5, 1, 0.5, 0};
    if (action == QLatin1String("top"))
        return {1, 0.5, 0, 0};
    if (action == QLatin1String("bottom"))
        return {1, 0.5, 0, 0.5};
    if (action == QLatin1String("topLeft"))
        return {0.5, 0.5, 0, 0};
    if (action == QLatin1String("topRight"))
        return {0.5, 0.5, 0.5, 0};
    if (action == QLatin1String("bottomLeft"))
        return {0.5, 0.5, 0, 0.5};
    if (action == QLatin1String("bottomRight"))
        return {0.5, 0.5, 0.5, 0.5};
    // Thirds go by their suffix.
    if (action.endsWith(QLatin1String("TwoThirds")))
        return action == QLatin1String("rightTwoThirds") ? Fractions{twoThirds, 1, third, 0}
                                                         : Fractions{twoThirds, 1, 0, 0};
    if (action.endsWith(QLatin1String("Third"))) {
        if (action == QLatin1String("middleThird"))
            return {third, 1, third, 0};
        if (action == QLatin1String("rightThird"))
            return {third, 1, twoThirds, 0};
        return {third, 1, 0, 0};
    }
    // A name matched by none of the cases above gets the defaults 1, 1, 0, 0, which is the whole
    // usable area.
    return {};
}

} // namespace

QRectF QLClampedInto(const QPointF &origin, const QSizeF &size, const QRectF &area) {
    const auto axis = [](double at, double length, double start, double room) {
        // The outer max comes last so that the start edge wins when the length exceeds the room.
        // With start 0 and room 1200, a 400 long window at 900 moves to 800; a 1500 long one would
        // get -300 and is put at 0. The length itself is never reduced, so callers that need a fit
        // must shrink it first.
        return std::max(std::min(at, start + room - length), start);
    };
    return QRectF(axis(origin.x(), size.width(), area.x(), area.width()),
                  axis(origin.y(), size.height(), area.y(), area.height()), size.width(), size.height());
}

bool QLUsableFrame(const QRectF &rect) {
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

bool QLOriginAgrees(const QRectF &a, const QRectF &b) {
    return near(a.x(), b.x()) && near(a.y(), b.y());
}

bool QLSizeAgrees(const QRectF &a, const QRectF &b) {
    return near(a.width(), b.width()) && near(a.height(), b.height());
}

bool QLAgrees(const QRectF &a, const QRectF &b) {
    return QLOriginAgrees(a, b) && QLSizeAgrees(a, b);
}

QJsonObject QLRect(const QRectF &rect) {
    return QJsonObject{{"x", rect.x()}, {"y", rect.y()}, {"width", rect.width()}, {"height", rect.height()}};
}

QRectF QLReadRect(const QJsonObject &rect) {
    return QRectF(rect.value("x").toDouble(), rect.value("y").toDouble(), rect.value("width").toDouble(),
                  rect.value("height").toDouble());
}

bool QLValidRect(const QJsonValue &value) {
    if (!value.isObject())
        return false;
    const QJsonObject rect = value.toObject();
    for (const char *key : {"x", "y", "width", "height"}) {
        const QJsonValue number = rect.value(QLatin1String(key));
        // The bound is inclusive, so exactly 100000 or -100000 passes.
        if (!QLNumber(number) || std::abs(number.toDouble()) > kLimit)
            return false;
    }
    return rect.value("width").toDouble() >= 80 && rect.value("height").toDouble() >= 60;
}

const QLScreenRecord *QLScreenForRect(const QList<QLScreenRecord> &screens, const QRectF &rect) {
    const QLScreenRecord *best = screens.isEmpty() ? nullptr : &screens.first();
    // Starting below zero lets the first screen win even with no overlap, and the strict
    // comparison below keeps the earlier screen on a tie. The result points into the caller's list
    // and is valid only while that list lives unchanged.
    double bestArea = -1;
    for (const QLScreenRecord &screen : screens) {
        const QRectF overlap = rect.intersected(screen.rect);
        const double area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    return best;
}

QRectF QLGeometry(const QString &action, const QRectF &current, const QRectF &usable) {
    const double vx = usable.x(), vy = usable.y(), vw = usable.width(), vh = usable.height();
    const double w = current.width(), h = current.height();
    if (action == QLatin1String("maximize") || action == QLatin1String("nextMaximize"))
        return usable;
    // Neither rounded nor clamped: a window larger than the area overhangs equally on both sides.
    // A 1000 wide window on an 800 wide area at x = 0 gets x = -100.
    if (action == QLatin1String("center") || action == QLatin1String("nextCenter"))
        return QRectF(vx + vw / 2 - w / 2, vy + vh / 2 - h / 2, w, h);
    if (action == QLatin1String("moveTopLeft"))
        return QRectF(vx, vy, w, h);
    if (action == QLatin1String("moveTopRight"))
        return QRectF(vx + vw - w, vy, w, h);
    // std::round rounds half away from zero.
    const Fractions f = fractionsOf(action);
    // Origin and size are rounded separately, so neighbours may miss each other by a point. On a
    // 1000 wide area at x = 0 the middle third is 333 to 666 and the right third starts at 667.
    return QRectF(std::round(vx + f.ox * vw), std::round(vy + f.oy * vh), std::round(f.sx * vw),
                  std::round(f.sy * vh));
}

bool QLRegionScales(const QJsonObject &region) {
    const QJsonValue scale = region.value("scale");
    return scale.isBool() ? scale.toBool() : scale.toDouble() != 0;
}

QRectF QLRegionRect(const QJsonObject &region, const QLScreenRecord &target) {
    const QRectF t = QLReadRect(region.value("rect").toObject());
    const QRectF s = QLReadRect(region.value("screen").toObject());
    const QRectF &u = target.rect;
    const bool scale = QLRegionScales(region);
    // The region's stored screen area is the divisor, so a scaled region needs one with a width
    // and height other than 0. For example, x = 100 and width 600 on a 1200 wide screen at 0,
    // mapped to an 1800 wide target at 1200, has factor 1.5 and becomes x = 1350, width 900.
    const double fx = scale ? u.width() / s.width() : 1;
    const double fy = scale ? u.height() / s.height() : 1;
    // Capped here because the clamp below only moves the frame and would let a larger one run past
    // the far edge.
    const double width = std::min(t.width() * fx, u.width());
    const double height = std::min(t.height() * fy, u.height());
    return QLClampedInto(QPointF((t.x() - s.x()) * fx + u.x(), (t.y() - s.y()) * fy + u.y()),
                         QSizeF(width, height), u);
}
