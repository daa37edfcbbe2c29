/*
 * Turns short argument lists into the dimmer's window rows and display contexts, and into the raw
 * dictionaries the window server would give, so a test can state only what matters to it. Rows and
 * contexts can go straight into the planning code. The PrintTo overloads serve the other end,
 * letting a failed comparison show plan entries and rows as text.
 */
#pragma once

#include "focus/FDPlan.h"
#include "focus/FDScreenContext.h"
#include "focus/FDWindowRow.h"
#include "platform/WindowServer.h"

#include <QVariantMap>
#include <ostream>

// Small builders for the dimmer's rows and contexts in tests.

inline FDWindowRow fdRow(quint32 id, qint32 pid, int layer, const QRectF &rect,
                         const QString &bundleID = {}) {
    // Each row starts as on screen; a test about a hidden window has to clear onScreen on the
    // returned row.
    return FDWindowRow{
        .id = id, .pid = pid, .layer = layer, .rect = rect, .onScreen = true, .bundleID = bundleID};
}

// A bare display context: its windows are found by geometry.
inline FDScreenContext fdDisplay(const QString &id, const QRectF &cg) {
    return FDScreenContext{.id = id, .cg = cg};
}

// A Space context with its window list.
inline FDScreenContext fdSpace(const QString &id, quint64 space, const QList<quint32> &windows,
                               bool current = true) {
    // Even an empty list sets windowIDs, so a Space known to hold no windows stays distinct from
    // the bare context of fdDisplay, where the field is left unset.
    return FDScreenContext{
        .id = id, .spaceID = space, .isCurrent = current, .windowIDs = FDSpaceWindows(windows)};
}

// A row of the window server's list.
inline QVariantMap fdListRow(const QVariant &id, const QVariant &pid, const QVariant &layer,
                             const QRectF &bounds) {
    // Number, pid and layer stay variants, so a caller can also pass a value of the wrong type.
    return {{LYWindowNumberKey, id},
            {LYWindowOwnerPIDKey, pid},
            {LYWindowLayerKey, layer},
            {LYWindowBoundsKey, QVariantMap{{LYWindowBoundsXKey, bounds.x()},
                                            {LYWindowBoundsYKey, bounds.y()},
                                            {LYWindowBoundsWidthKey, bounds.width()},
                                            {LYWindowBoundsHeightKey, bounds.height()}}}};
}

// Keeps the order of the stack, so comparing the result checks the stacking as well as the
// membership.
inline QList<quint32> fdIDs(const FDWindowStack &rows) {
    QList<quint32> ids;
    for (const FDWindowRow &row : rows)
        ids.append(row.id);
    return ids;
}

// Readable failures: "screen: underlay 101/50000 at 0 [101]".
inline void PrintTo(const FDPlanEntry &entry, std::ostream *out) {
    *out << entry.screenID.toStdString() << ": " << (entry.kind == FDPlanKind::Shade ? "shade" : "underlay")
         << " " << entry.anchorID << "/" << entry.anchorPID << " at " << entry.level << " [";
    // last() is reached only inside the loop, so an entry without highlighted windows prints []
    // and never asks an empty list for its last element.
    for (quint32 id : entry.highlightedIDs)
        *out << id << (id == entry.highlightedIDs.last() ? "" : " ");
    *out << "]";
}

// The rectangle and bundle identifier are not printed: rows differing only there look alike in a
// failure message.
inline void PrintTo(const FDWindowRow &row, std::ostream *out) {
    *out << row.id << "/" << row.pid << " layer " << row.layer;
}
