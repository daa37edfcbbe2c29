#pragma once

#include "platform/Displays.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <optional>

// The screen the switcher's panel goes on, by the scope trigger's "screen"
// setting: 1 the first screen of the list; 0, and 2 without the window that
// was in front, the screen under the pointer; 2 the screen holding the centre
// of that window. A point on no screen gives the first screen; an empty list
// gives none. pointer and original are global (top left, y down); screens
// have their origin at the bottom left.
std::optional<LYScreen> WSTargetScreen(const QList<LYScreen> &screens, int setting,
                                       const std::optional<QPointF> &pointer,
                                       const std::optional<QRectF> &original);
