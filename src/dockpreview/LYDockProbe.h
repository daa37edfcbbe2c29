#pragma once

#include "dockpreview/LYDockTarget.h"
#include "platform/LYAXElement.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// Which application icon of the Dock lies under one pointer location, asked
// of the Dock process's Accessibility elements within a fixed time budget.
// Pure functions of their arguments and of what the system reports at that
// moment: they keep no state and may run on any thread (the Dock observer
// runs the probe on its serial queue). Points and rects are global, origin at
// the top left of the main display, y down. Every failure is silent.

// A rect whose origin is finite and whose width and height are finite and
// strictly between 1 and 20000 points.
bool LYDSaneRect(const QRectF &rect);
// Minimum edges inclusive, maximum edges exclusive.
bool LYDRectContains(const QRectF &rect, const QPointF &point);

// The bounds of the active displays (at most 32), the sane ones in list order;
// empty on an error.
QList<QRectF> LYDDisplays();
// The point lies on the screen and on the part of the icon inside the screen.
bool LYDVisibleHit(const QPointF &point, const QRectF &icon, const QRectF &screen);
// The Dock edge nearest the icon: 1 left, 2 right, else 0 bottom (ties go left, then bottom).
qint64 LYDEdge(const QRectF &icon, const QRectF &screen);

// The window server's own pointer window.
bool LYIsSystemCursorWindow(const QVariantMap &row);
// The first row, front to back, that is not the cursor window, whose alpha is
// above 0.01 and whose bounds hold the point; none for a non-finite point.
std::optional<QVariantMap> LYTopWindowAtPoint(const QVariantList &rows, const QPointF &point);
// Whether the Dock is what the user sees at the point: its window is on top
// there, or one of the program's own windows that the owner authorised
// (ownActive, ownWindow) with a sane region holding the point.
bool LYDDockMayQuery(const QVariantList &rows, qint32 dockPID, bool ownActive, quint32 ownWindow,
                     const QPointF &point, const QRectF &ownRegion);

// A file URL of an application bundle: its standardised absolute path ending
// in ".app" (any case); none otherwise.
std::optional<QString> LYDAppPath(const QVariant &url);
// An application icon of the Dock: "AXDockItem", "AXApplicationDockItem" and an application path.
bool LYDApplicationItem(const QVariant &role, const QVariant &subrole, const QVariant &url);

// Deadlines are absolute wall-clock seconds (LYWallTime); no request starts after one.
// The element's children, empty on any failure or once the deadline passed.
QVariantList LYDChildren(const LYAXElement &element, double deadline);
// Role, subrole, URL and the icon's frame of a Dock element under the point.
struct LYDIconValues {
    QString role, subrole;
    QUrl url;
    QRectF frame;
};
std::optional<LYDIconValues> LYDReadIconValues(const LYAXElement &element, qint32 dockPID,
                                               const QPointF &point, double deadline, const QRectF &screen);

// The probe: the application icon of the Dock process under the point, mapped
// to its running application (or, when none runs, to its bundle on disk).
// Synchronous; its Accessibility work ends 0.04 s after it starts for the
// direct hit test and 0.12 s for the walk of the Dock's list.
std::optional<LYDockTarget> LYDProbePoint(const QPointF &point, qint32 dockPID, const QList<QRectF> &screens,
                                          const QRectF &ownRegion, bool ownActive, quint32 ownWindow);
