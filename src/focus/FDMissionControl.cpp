/*
 * Detects the Mission Control overlay from window rows and caches the answer between examinations.
 * FDMissionControlSurface judges the rows by layer, opacity, coverage and owner; FDMissionControl
 * decides when the examination it is given has to run again.
 */
#include "focus/FDMissionControl.h"

#include "base/QLNumber.h"
#include "catalog/LYWindowRows.h"
#include "platform/WindowServer.h"

#include <QVariantMap>
#include <optional>

namespace {

constexpr int kDockLayer = 18;
constexpr int kWindowManagerLayer = 19;
constexpr double kCoverage = 0.8;

// One display must be covered in both directions: 1440 by 900 needs an overlap of at least 1152 by
// 720. Displays without an area are skipped, since any overlap would meet their zero threshold.
bool covers(const QRectF &surface, const QList<QRectF> &displays) {
    for (const QRectF &display : displays) {
        if (!(display.width() > 0 && display.height() > 0))
            continue;
        const QRectF overlap = surface.intersected(display);
        if (!overlap.isEmpty() && overlap.width() >= kCoverage * display.width() &&
            overlap.height() >= kCoverage * display.height())
            return true;
    }
    return false;
}

} // namespace

bool FDMissionControlSurface(const QVariantList &rows, const QList<QRectF> &displays,
                             const std::function<QString(qint32 pid)> &bundleOf) {
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        const QVariant layer = row.value(LYWindowLayerKey), alpha = row.value(LYWindowAlphaKey);
        if (!QLNumber(layer) || (layer.toInt() != kDockLayer && layer.toInt() != kWindowManagerLayer) ||
            !QLNumber(alpha) || !(alpha.toDouble() > 0.01))
            continue;
        const std::optional<QRectF> frame = LYWindowRow::read(value).bounds;
        if (!frame || !covers(*frame, displays))
            continue;
        // The owner is looked up last, only for rows that passed the other tests, and must match
        // the layer: 18 with the Dock, 19 with WindowManager.
        const QString owner = bundleOf(row.value(LYWindowOwnerPIDKey).toInt());
        if (owner == (layer.toInt() == kDockLayer ? QStringLiteral("com.apple.dock")
                                                  : QStringLiteral("com.apple.WindowManager")))
            return true;
    }
    return false;
}

bool FDMissionControl::active(bool reliable, double now, const std::function<bool()> &examine) {
    const double interval = cached_ || now < burstUntil_ ? kFastInterval : kSlowInterval;
    // An unreliable caller gets a new examination every time, whatever the cache's age.
    if (reliable && !dirty_ && examined_ && now - checkedAt_ < interval)
        return cached_;
    // Cleared before examine runs, so a change reported during it still forces the next read.
    dirty_ = false;
    ++reads_;
    examined_ = true;
    checkedAt_ = now;
    cached_ = examine();
    return cached_;
}

// Examines nothing itself; the next active() call does, and kFastInterval applies until the burst
// ends.
void FDMissionControl::surfaceChanged(double now) {
    dirty_ = true;
    burstUntil_ = now + kBurst;
}
