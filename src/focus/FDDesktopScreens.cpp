/*
 * Maps points to displays and keeps the set of contexts whose desktop was clicked in step with the
 * focus. FDReconciledDesktops first takes the plain result of FDDesktopScreensAfterFocus, then
 * corrects it key by key with what was recorded at the press.
 */
#include "focus/FDDesktopScreens.h"

#include "focus/FDPlan.h"

#include <algorithm>
#include <cmath>

std::optional<QString> FDScreenAtPoint(const QList<FDScreenContext> &contexts, const QPointF &point) {
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return std::nullopt;
    for (const FDScreenContext &context : contexts) {
        if (!context.current())
            continue;
        const QRectF &r = context.cg;
        // Right and bottom edges are outside, so neighbours don't both claim a point: with
        // displays spanning x 0 to 1440 and 1440 to 2880, x = 1440 belongs to the second.
        if (point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom())
            return context.id;
    }
    return std::nullopt;
}

QSet<QString> FDDesktopScreensAfterFocus(const QSet<QString> &desktops,
                                         const std::optional<FDWindowRow> &focus,
                                         const QList<FDScreenContext> &contexts) {
    QSet<QString> present, result;
    for (const FDScreenContext &context : contexts)
        if (!FDFocusInContext(focus, context))
            present.insert(context.id);
    for (const QString &key : desktops)
        if (present.contains(key))
            result.insert(key);
    return result;
}

QSet<QString> FDReconciledDesktops(const QSet<QString> &desktops, const std::optional<FDWindowRow> &focus,
                                   const QList<FDScreenContext> &contexts,
                                   const QHash<QString, FDPointerContext> &evidence,
                                   quint64 activationSerial) {
    QSet<QString> result = FDDesktopScreensAfterFocus(desktops, focus, contexts);
    // Walks the original set, not result, because a mark just dropped for holding the focus may
    // have to be put back.
    for (const QString &key : desktops) {
        const auto context = std::find_if(contexts.begin(), contexts.end(),
                                          [&key](const FDScreenContext &c) { return c.id == key; });
        if (context == contexts.end() || !context->current()) {
            result.remove(key);
            continue;
        }
        const auto press = evidence.find(key);
        // A press made at activation count 5 holds while the serial is 5 and lapses at 6. Without
        // a focus, the recorded press alone is enough.
        if (press != evidence.end() &&
            (!focus || (focus->id == press->anchorID && press->activation >= activationSerial)))
            result.insert(key);
    }
    return result;
}
