#pragma once

#include "focus/FDWindowRow.h"

#include <QPointF>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <optional>

// What a press landed on: the Finder's desktop, a window, or nothing the
// dimmer draws a conclusion from.
enum class FDPointerKind { None, Desktop, Window };

// The application whose desktop a press can land on.
inline const QString FDFinderBundleID = QStringLiteral("com.apple.finder");

// The front-most on-screen row under the point (left and top edges inside),
// of any layer, passing over the ignored windows and rows with alpha 0.01 or
// less: {window number, owner process, layer}.
struct FDPointerOwner {
    quint32 id = 0;
    qint32 pid = 0;
    int layer = 0;
};
std::optional<FDPointerOwner> FDPointerOwnerRow(const QVariantList &rows, const QSet<quint32> &ignored,
                                                const QPointF &point);

// The window a press at the point would activate: walking the pointer stack
// front to back past the ignored windows, rows off screen and rows with
// alpha 0.01 or less, the first row under the point (left and top edges
// inside) decides; it is the target only when it is another process's
// opaque normal window (layer 0, alpha 0.99 or more). A menu, a pop-up, a
// translucent or floating window, or one of ownPID's windows in front: none.
std::optional<FDWindowRow> FDPointerActivationTarget(const FDWindowStack &stack, const QSet<quint32> &ignored,
                                                     const QPointF &point, qint32 ownPID);

// The Finder's desktop (a scroll area outside menus), a window, or none (the
// Dock, menus, another application's scroll area, no window).
FDPointerKind FDPointerHitKind(const QString &bundleID, const QString &elementRole,
                               const QString &windowRole);

// The hit test of one press, on "local.lanye.focus-pointer": the window list
// and, for other processes, Accessibility with 0.03 s time-outs and a budget
// of 0.25 s. The program's own windows are decided from the list alone;
// desktop-level windows are asked of the Finder. Blocks; any thread but main.
FDPointerKind FDReadPointerHit(const QPointF &point, const QSet<quint32> &ignored, qint32 ownPID);
