#include "windowswitcher/WSTargetScreen.h"

namespace {

// Half open, as the toolkit tests points: a point on the edge two screens
// share belongs to the one on its right or above.
bool holds(const QRectF &frame, const QPointF &point) {
    return point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
           point.y() < frame.bottom();
}

} // namespace

std::optional<LYScreen> WSTargetScreen(const QList<LYScreen> &screens, int setting,
                                       const std::optional<QPointF> &pointer,
                                       const std::optional<QRectF> &original) {
    if (screens.isEmpty())
        return std::nullopt;
    if (setting == 1)
        return screens.first();
    std::optional<QPointF> global = pointer;
    if (setting == 2 && original)
        global = original->center();
    if (!global)
        return screens.first();
    // Global y runs down from the first screen's top edge.
    const QRectF &first = screens.first().frame;
    const QPointF point(global->x(), first.y() + first.height() - global->y());
    for (const LYScreen &screen : screens)
        if (holds(screen.frame, point))
            return screen;
    return screens.first();
}
