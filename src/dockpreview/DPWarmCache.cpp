/*
 * Remembers lists of window cards per application and hands one back while fresh window rows still
 * describe the same windows. remember stores the cards with the time and the process's launch
 * date. items answers them only after the age, the process, the set of windows and each window's
 * title and size have passed, and nothing otherwise. A hit takes frames and order from the rows,
 * so the cards follow windows that moved.
 */
#include "dockpreview/DPWarmCache.h"

#include "base/Dispatch.h"
#include "catalog/LYWindowRows.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <QMap>
#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype kMaxItems = 80;
constexpr double kLaunchTolerance = 0.01;
constexpr double kSizeTolerance = 2;
constexpr double kSmallestWindow = 40;

struct DPRow {
    qsizetype position = 0;
    LYWindowRow row;
    QVariant name;
};

// The target's process, when it still runs, shown, as the same application.
std::optional<LYRunningApplication> shownApplication(const LYDockTarget &target) {
    const std::optional<LYRunningApplication> app = LYPlatform().workspace().runningApplication(target.pid);
    if (!app || app->terminated || app->hidden || app->bundleIdentifier != target.bundleID)
        return std::nullopt;
    return app;
}

// An unknown launch date reads 0, so an application without one still
// matches itself, and a relaunch that gains or loses one does not.
double launchOf(const std::optional<LYRunningApplication> &app) {
    return app ? app->launchDate.value_or(0) : 0;
}

bool unchanged(const LYWindowItem &item, const DPRow &found) {
    const LYWindowRow &row = found.row;
    // Position is not compared, since items copies it from the row. The name must be a string, so
    // a row without one fails instead of matching an empty title.
    return !item.minimized && !item.hidden && item.onScreen && item.windowID != 0 && row.onScreen &&
           row.sharable && found.name.typeId() == QMetaType::QString && found.name.toString() == item.title &&
           row.bounds && std::abs(row.bounds->width() - item.frame.width()) <= kSizeTolerance &&
           std::abs(row.bounds->height() - item.frame.height()) <= kSizeTolerance;
}

} // namespace

QString DPWarmCache::key(const LYDockTarget &target) {
    return QStringLiteral("%1:%2").arg(target.bundleID).arg(target.pid);
}

void DPWarmCache::remember(const LYWindowItems &items, const LYDockTarget &target) {
    if (items.isEmpty() || items.size() > kMaxItems)
        return;
    const std::optional<LYRunningApplication> app = LYPlatform().workspace().runningApplication(target.pid);
    // Replacing an application's own entry needs no room; a new one at capacity takes the place of
    // the entry stored longest ago.
    if (!entries_.contains(key(target)) && entries_.size() >= kCapacity) {
        const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                             [](const Entry &a, const Entry &b) { return a.time < b.time; });
        entries_.erase(oldest);
    }
    entries_.insert(key(target), {items, LYUptime(), launchOf(app)});
}

std::optional<LYWindowItems> DPWarmCache::items(const LYDockTarget &target, const QVariantList &rows,
                                                bool currentSpace, bool multipleOnly) const {
    const auto entry = entries_.constFind(key(target));
    if (entry == entries_.constEnd() || LYUptime() - entry->time > kLifetime)
        return std::nullopt;
    const std::optional<LYRunningApplication> app = shownApplication(target);
    // Catches a relaunch of the same application under a reused process id, which would have the
    // same key.
    if (!app || std::abs(launchOf(app) - entry->launch) > kLaunchTolerance)
        return std::nullopt;
    QMap<quint32, DPRow> collected;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap map = rows.at(i).toMap();
        const LYWindowRow row = LYWindowRow::read(map);
        if (row.ownerPID != target.pid || row.layer != 0 || !row.bounds ||
            row.bounds->width() < kSmallestWindow || row.bounds->height() < kSmallestWindow ||
            (currentSpace && !row.onScreen))
            continue;
        // The index is kept because the map orders by window number, and the sort below needs the
        // order of the rows.
        collected.insert(row.number, {i, row, map.value(LYWindowNameKey)});
    }
    // Three rows against two cards is a miss; with equal counts, the loop below still looks up
    // each card by its window number.
    if ((multipleOnly && entry->items.size() < 2) || collected.size() != entry->items.size())
        return std::nullopt;
    for (const LYWindowItemRef &item : entry->items)
        if (!collected.contains(item->windowID) || !unchanged(*item, collected.value(item->windowID)))
            return std::nullopt;
    LYWindowItems items = entry->items;
    // The list is a copy but its items are shared with the entry, so the next call compares sizes
    // with these new frames. Writing starts only after each item has passed, so a miss changes
    // nothing.
    for (const LYWindowItemRef &item : items)
        item->frame = *collected.value(item->windowID).row.bounds;
    std::sort(items.begin(), items.end(), [&](const LYWindowItemRef &a, const LYWindowItemRef &b) {
        return collected.value(a->windowID).position < collected.value(b->windowID).position;
    });
    return items;
}
