#pragma once

#include "catalog/LYWindowItem.h"
#include "platform/LYAXElement.h"

#include <QList>
#include <QString>
#include <optional>

// One entry of the window history: a single window the user worked in.
struct WindowUseRecord {
    qint32 pid = 0;
    double launch = 0;  // the application's launch, seconds since 1970; 0 when it reports none
    quint32 window = 0; // window-server number; 0 when none was obtained
    QString bundle;     // never empty
    LYAXElement ax;     // other applications' windows only
};
using WindowUseRecords = QList<WindowUseRecord>; // newest first

// Whether the window record and the history record name the same window:
// same process and launch (within 0.01 s); then the window numbers when both
// are known, else equal Accessibility elements.
bool WHMatches(const LYWindowItem &item, const std::optional<WindowUseRecord> &record);

// Puts the record in front, removing every entry for the same window; the
// newest 128 stay. Nothing happens without a record.
void WHRemember(WindowUseRecords &recent, const std::optional<WindowUseRecord> &record);

// The same items reordered by recent use: the current window first (when it
// is among them; *hasCurrent says so), then one item per record in history
// order, then the rest in their given order. Each item exactly once; ties go
// to the earlier item.
LYWindowItems LYOrderWindowsByRecentUse(const LYWindowItems &items, const WindowUseRecords &records,
                                        const std::optional<WindowUseRecord> &current, bool *hasCurrent);

// The first selection after `steps` presses (negative: backwards) among
// `count` cards. With the current window at the head one forward step
// selects the window used before it; without it, the most recent window.
int LYWindowHistorySelection(int count, bool hasCurrent, int steps);
