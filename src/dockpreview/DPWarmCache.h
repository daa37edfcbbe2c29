#pragma once

#include "catalog/LYWindowItem.h"
#include "dockpreview/LYDockTarget.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <optional>

// The last cards of up to 12 applications, under "bundle id:pid", so that a
// repeated hover shows them at once, without a window scan, as long as
// nothing about the application's windows changed: an entry counts for 10 s
// and only while the window list still has exactly its windows, on screen,
// capturable, with the same titles and sizes (within 2 pt). Without window
// names in the list (no screen-recording permission) it never counts. The
// oldest entry makes room for a thirteenth. Main thread.
class DPWarmCache {
  public:
    static constexpr int kCapacity = 12;
    static constexpr double kLifetime = 10;

    // Keeps 1 to 80 items for the target's application.
    void remember(const LYWindowItems &items, const LYDockTarget &target);
    // The stored items whose windows the rows (all windows front to back,
    // desktop elements excluded) still show as they were, each with the
    // row's current bounds as its frame, sorted front to back; none otherwise.
    // currentSpace: only windows on screen count; multipleOnly: at least two.
    std::optional<LYWindowItems> items(const LYDockTarget &target, const QVariantList &rows,
                                       bool currentSpace, bool multipleOnly) const;
    void clear() { entries_.clear(); }
    qsizetype count() const { return entries_.size(); }

    static QString key(const LYDockTarget &target);

  private:
    struct Entry {
        LYWindowItems items;
        double time = 0;
        double launch = 0; // seconds since 1970; 0 for an unknown launch date
    };
    QHash<QString, Entry> entries_;
};
