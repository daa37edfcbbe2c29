#pragma once

#include "focus/FDScreenDescriptor.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

// One application's main window and its dialog-like windows, read through
// Accessibility.
struct FDMainWindowGroup {
    quint32 id = 0;                // the Accessibility main window's number
    QList<quint32> transientIDs{}; // dialogs, system dialogs and floating windows, once each, as found

    bool operator==(const FDMainWindowGroup &) const = default;
};

// By process id.
using FDMainWindowGroups = QHash<qint32, FDMainWindowGroup>;

// The window numbers of one Space, in the window server's order, with a set
// for membership tests.
class FDSpaceWindows {
  public:
    explicit FDSpaceWindows(QList<quint32> order)
        : order_(std::move(order)), set_(order_.begin(), order_.end()) {}

    const QList<quint32> &order() const { return order_; }
    bool contains(quint32 window) const { return set_.contains(window); }

  private:
    QList<quint32> order_;
    QSet<quint32> set_;
};

// A planning context: a display and one of its Spaces (or, without a Space, a
// bare display, whose windows are found by geometry). The key stays the same
// while displays switch Spaces, so what is kept per context stays with its
// Space.
struct FDScreenContext {
    QString id{};         // "UUID:space", or the bare display's key
    QVariant displayID{}; // the descriptor's display number
    QString uuid{};
    QRectF ns{}, cg{};
    std::optional<quint64> spaceID{};          // absent on a bare display
    std::optional<bool> isCurrent{};           // absent counts as current
    int spaceType = 0;                         // 0 a desktop, 4 a full-screen Space
    std::optional<FDSpaceWindows> windowIDs{}; // absent: every window belongs
    // Added by the snapshot read, the same for every context of one read.
    std::shared_ptr<const FDMainWindowGroups> mainWindowGroups{};
    // The lead chosen for this context by the planning step.
    std::optional<quint32> preferredWindowID{};

    bool current() const { return isCurrent.value_or(true); }
    const FDMainWindowGroup *group(qint32 pid) const {
        if (!mainWindowGroups)
            return nullptr;
        auto it = mainWindowGroups->find(pid);
        return it == mainWindowGroups->end() ? nullptr : &*it;
    }
};
