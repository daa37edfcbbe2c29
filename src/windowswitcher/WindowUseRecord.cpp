/*
 * Keeps a bounded history of used windows and orders a window list by it. WHRemember maintains the
 * records newest first, LYOrderWindowsByRecentUse matches them to the present items through
 * WHMatches, and its hasCurrent result is what LYWindowHistorySelection needs to choose the
 * starting card.
 */
#include "windowswitcher/WindowUseRecord.h"

#include <QSet>
#include <cmath>

namespace {

constexpr double LaunchTolerance = 0.01;
constexpr int HistoryCapacity = 128;

bool sameLaunch(double a, double b) {
    return std::abs(a - b) <= LaunchTolerance;
}

// Two known numbers decide alone, even when the elements differ. Elements count only if a number
// is missing, and two null elements never match.
bool sameWindow(const WindowUseRecord &a, const WindowUseRecord &b) {
    if (a.pid != b.pid || !sameLaunch(a.launch, b.launch))
        return false;
    if (a.window != 0 && b.window != 0)
        return a.window == b.window;
    return !a.ax.isNull() && !b.ax.isNull() && a.ax == b.ax;
}

} // namespace

bool WHMatches(const LYWindowItem &item, const std::optional<WindowUseRecord> &record) {
    if (!record || item.pid != record->pid || !sameLaunch(item.launchTime, record->launch))
        return false;
    if (record->window != 0 && item.windowID != 0)
        return record->window == item.windowID;
    return !item.axElement.isNull() && !record->ax.isNull() && item.axElement == record->ax;
}

void WHRemember(WindowUseRecords &recent, const std::optional<WindowUseRecord> &record) {
    if (!record)
        return;
    recent.removeIf([&](const WindowUseRecord &entry) { return sameWindow(entry, *record); });
    recent.prepend(*record);
    if (recent.size() > HistoryCapacity)
        recent.resize(HistoryCapacity);
}

LYWindowItems LYOrderWindowsByRecentUse(const LYWindowItems &items, const WindowUseRecords &records,
                                        const std::optional<WindowUseRecord> &current, bool *hasCurrent) {
    LYWindowItems ordered;
    QSet<const LYWindowItem *> placed;
    const auto place = [&](const LYWindowItemRef &item) {
        ordered.append(item);
        placed.insert(item.get());
    };
    bool found = false;
    for (const LYWindowItemRef &item : items) {
        if (WHMatches(*item, current)) {
            place(item);
            found = true;
            break;
        }
    }
    for (const WindowUseRecord &record : records) {
        for (const LYWindowItemRef &item : items) {
            // An item already placed is passed over, so a second record that matches it may still
            // take a later matching item.
            if (!placed.contains(item.get()) && WHMatches(*item, record)) {
                place(item);
                break;
            }
        }
    }
    for (const LYWindowItemRef &item : items)
        if (!placed.contains(item.get()))
            place(item);
    if (hasCurrent)
        *hasCurrent = found;
    return ordered;
}

int LYWindowHistorySelection(int count, bool hasCurrent, int steps) {
    if (count <= 0)
        return 0;
    // Without the current window at the head, card 0 is already the most recent one, so a forward
    // step count is lowered by one: one step selects 0, not 1.
    const int s = steps - (steps > 0 && !hasCurrent ? 1 : 0);
    // The remainder of a negative number is negative in C++, so count is added before the second
    // remainder. With four cards, -1 gives 3; 5 with a current window gives 1.
    return ((s % count) + count) % count;
}
