#pragma once

#include <QString>
#include <span>

// One of the 24 named places a window can be sent to. A place action's target
// does not depend on the window's current frame; a size-keeping action moves
// the window without resizing it.
struct QuickLayoutAction {
    QString id;
    QString title;
    bool place = false;
    bool keepSize = false;
};

// The vocabulary in its fixed order.
std::span<const QuickLayoutAction> QLActions();
// The action with this id, or null for a region id or an unknown one.
const QuickLayoutAction *QLAction(const QString &id);
bool QLIsPlaceAction(const QString &id);
bool QLIsKeepSizeAction(const QString &id);
