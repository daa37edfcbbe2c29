/*
 * Plans where an action puts a window, without moving anything. QLPlan finds the screen the window
 * is on and takes one of three paths: the remembered frame, a custom region, or a named action,
 * which may first switch to the next screen. Each path writes a planned frame or fails with an
 * error text, and only a success replaces the current frame in the result.
 */
#include "quicklayout/QLPlan.h"

#include <algorithm>
#include <cmath>

namespace {

// No screen records: a zero area, as an absent record reads.
QRectF usableOf(const QLScreenRecord *screen) {
    return screen ? screen->rect : QRectF();
}

// The remembered frame, fitted into the display it belongs to.
QRectF previousFrame(const QList<QLScreenRecord> &screens, const QRectF &remembered) {
    const QRectF w = usableOf(QLScreenForRect(screens, remembered));
    const double width = std::min(remembered.width(), w.width());
    const double height = std::min(remembered.height(), w.height());
    return QLClampedInto(remembered.topLeft(), QSizeF(width, height), w);
}

bool regionFrame(const QList<QLScreenRecord> &screens, const QJsonObject &region,
                 const QLScreenRecord *source, QRectF *target, LYError *error) {
    // Any other placement, or none, uses the display the window is on now.
    if (region.value("placement").toString() != QLatin1String("original")) {
        *target = QLRegionRect(region, source ? *source : QLScreenRecord{});
        return true;
    }
    const QString display = region.value("displayID").toString();
    const auto found =
        std::find_if(screens.cbegin(), screens.cend(),
                     [&display](const QLScreenRecord &screen) { return screen.id == display; });
    if (found == screens.cend())
        return QLFail(error, QStringLiteral("模板显示器未连接；可在布局设置中改为当前窗口所在显示器。"));
    *target = QLRegionRect(region, *found);
    return true;
}

// Same offset from the usable area's corner, same size, clamped.
QRectF sameResolution(const QRectF &c, const QRectF &v, const QRectF &d) {
    // With usable areas starting at x = 0 and x = 1200, a window at 100 goes to 1300.
    return QLClampedInto(c.topLeft() + d.topLeft() - v.topLeft(), c.size(), d);
}

// Offset and size scaled by the ratio of the usable areas, clamped.
QRectF proportional(const QRectF &c, const QRectF &v, const QRectF &d) {
    // The source area is the divisor and must not be empty. From a 1000 wide area to a 1500 wide
    // one the factor is 1.5, so an offset of 100 and a width of 400 become 150 and 600.
    const double fx = d.width() / v.width(), fy = d.height() / v.height();
    const QSizeF size(std::min(c.width() * fx, d.width()), std::min(c.height() * fy, d.height()));
    return QLClampedInto(QPointF((c.x() - v.x()) * fx + d.x(), (c.y() - v.y()) * fy + d.y()), size, d);
}

// Goes left, maximize, right and back to left, judged only by the present frame; no step is
// stored. Any frame that matches neither the left half nor the whole area gives left, also one
// that settled more than 3 points off the left half.
QString cycled(const QRectF &c, const QRectF &v) {
    if (QLAgrees(c, QLGeometry(QStringLiteral("left"), c, v)))
        return QStringLiteral("maximize");
    if (QLAgrees(c, v))
        return QStringLiteral("right");
    return QStringLiteral("left");
}

bool namedFrame(const QString &action, const QList<QLScreenRecord> &screens, const QLScreenRecord *source,
                const QRectF &c, QRectF *target, LYError *error) {
    QRectF v = usableOf(source);
    if (action.startsWith(QLatin1String("next"))) {
        // Also guards the pointer use below, since source is null only for an empty list.
        if (screens.size() < 2)
            return QLFail(error, QStringLiteral("当前只有一块显示器。"));
        // Works only because source points into this very list and not into a copy. The modulo
        // wraps around: with two screens, index 1 leads to 0.
        const qsizetype index = source - screens.constData();
        const QLScreenRecord &destination = screens[(index + 1) % screens.size()];
        const QRectF d = destination.rect;
        if (action == QLatin1String("nextSameResolution")) {
            // Whole frames are compared because the menu bar and Dock can make usable areas differ
            // on equal displays. A difference of up to 1 point passes.
            const QRectF from = source->wholeFrame(), to = destination.wholeFrame();
            if (std::abs(from.width() - to.width()) > 1 || std::abs(from.height() - to.height()) > 1)
                return QLFail(error,
                              QStringLiteral("此快捷键沿用 BetterSnapTool 的原设置：两块显示器需使用相同分"
                                             "辨率；窗口未移动。需要按比例适配时，请设置“移到下一显示器（按比"
                                             "例）”。"));
            *target = sameResolution(c, v, d);
            return true;
        }
        if (action == QLatin1String("nextDisplay")) {
            *target = proportional(c, v, d);
            return true;
        }
        // The other "next" names, such as nextCenter, are planned below on the destination's area
        // with the window's present size.
        v = d;
    }
    // "cycle" must be replaced by a real name here, as QLGeometry does not know it and would
    // return the whole area.
    const QString effective = action == QLatin1String("cycle") ? cycled(c, v) : action;
    *target = QLGeometry(effective, c, v);
    return true;
}

} // namespace

bool QLPlan(const QString &action, const QList<QLScreenRecord> &screens,
            const std::optional<QJsonObject> &region, const std::optional<QRectF> &previous,
            const QRectF &current, QRectF *target, LYError *error) {
    *target = current;
    // May be null when there are no screens; the helpers then work with a zero area.
    const QLScreenRecord *source = QLScreenForRect(screens, current);
    QRectF planned = current;
    bool ok = false;
    // "previous" comes before the region, and a region before the action's name, so a given region
    // is ignored for "previous" and the name does not matter for other regions.
    if (action == QLatin1String("previous")) {
        if (!previous)
            return QLFail(error, QStringLiteral("这个窗口还没有可恢复的位置记录。"));
        planned = previousFrame(screens, *previous);
        ok = true;
    } else if (region) {
        ok = regionFrame(screens, *region, source, &planned, error);
    } else {
        ok = namedFrame(action, screens, source, current, &planned, error);
    }
    // After a failure the target still holds the current frame set at the top.
    if (ok)
        *target = planned;
    return ok;
}
