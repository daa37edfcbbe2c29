#pragma once

#include "focus/FDPlan.h"

#include <QSet>

// Whether a panel stands where it was ordered, read from a window stack
// (front to back): its anchor lies in front of it, both at the entry's
// level, the anchor is the entry's process's, and no visible window of that
// level other than the program's own panels lies between them (strict: none
// at all; otherwise none that meets the screen rect).
bool FDPlacementValidScope(const FDWindowStack &rows, quint32 panel, const FDPlanEntry &entry,
                           const QSet<quint32> &ownPanels, bool strict, const QRectF &screen);

// Whether the panel lies in front of its anchor.
bool FDPanelAboveAnchor(const FDWindowStack &rows, quint32 panel, const FDPlanEntry &entry);
