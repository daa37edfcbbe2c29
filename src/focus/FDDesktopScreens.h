#pragma once

#include "focus/FDScreenContext.h"
#include "focus/FDWindowRow.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <optional>

// What a press saw of its display: the anchor window of the display's panel
// at the press (0: none) and the application activations counted by then.
struct FDPointerContext {
    quint32 anchorID = 0;
    quint64 activation = 0;
    bool operator==(const FDPointerContext &) const = default;
};

// The key of the current context whose display holds the point (left and
// top edges inside); none for a point between displays or not finite.
std::optional<QString> FDScreenAtPoint(const QList<FDScreenContext> &contexts, const QPointF &point);

// The desktop-clicked contexts after the focus: a context that holds the
// focus loses its mark, keys of contexts that are gone drop out.
QSet<QString> FDDesktopScreensAfterFocus(const QSet<QString> &desktops,
                                         const std::optional<FDWindowRow> &focus,
                                         const QList<FDScreenContext> &contexts);

// The desktop set for a plan: after the focus, except that a click stays in
// force while the focus is still the window its display's panel was anchored
// on at the press and no application was activated since (Accessibility
// lags behind the click), or while there is no focus. Contexts not shown
// lose their mark.
QSet<QString> FDReconciledDesktops(const QSet<QString> &desktops, const std::optional<FDWindowRow> &focus,
                                   const QList<FDScreenContext> &contexts,
                                   const QHash<QString, FDPointerContext> &evidence,
                                   quint64 activationSerial);
