/*
 * Lists the windows twice, on screen and in full, and derives the pointer stack, the planning
 * stack, the window numbers and the hidden owners from the two lists. Owners are looked up before
 * either stack is built, because both stacks take their bundle identifiers from that lookup. The
 * answers are kept in the caller's cache, or in a temporary one for this call.
 */
#include "focus/FDWindowStacks.h"

#include "base/Dispatch.h"
#include "catalog/LYWindowRows.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <QVariantMap>
#include <limits>

namespace {

constexpr double kOwnerStateLifetime = 2.0;
constexpr int kHighestPlanningLayer = 3;

// 0 means no usable number; FDIdentifier refuses 0, so the two cannot be confused.
quint32 windowNumber(const QVariant &row) {
    return quint32(
        FDIdentifier(row.toMap().value(LYWindowNumberKey), std::numeric_limits<quint32>::max()).value_or(0));
}

// The on-screen rows, then the rest of the full list; a window once.
QVariantList merged(const QVariantList &onScreen, const QVariantList &all) {
    QVariantList rows;
    QSet<quint32> seen;
    // A window in both lists keeps its on-screen row and place: 5, 3 on screen and 3, 9, 5 in full
    // give 5, 3, 9.
    for (const QVariantList *list : {&onScreen, &all})
        for (const QVariant &row : *list) {
            const quint32 number = windowNumber(row);
            if (number && !seen.contains(number)) {
                seen.insert(number);
                rows.append(row);
            }
        }
    return rows;
}

// The reference points into the hash, so it must be used before the next insertion or removal. A
// process without a running application is remembered too, as not hidden and without a bundle.
const FDOwnerState &ownerState(FDOwnerStates &states, qint32 pid, double now) {
    auto it = states.find(pid);
    if (it == states.end() || now - it->readAt >= kOwnerStateLifetime) {
        const std::optional<LYRunningApplication> app = LYPlatform().workspace().runningApplication(pid);
        it = states.insert(pid, FDOwnerState{.hidden = app && app->hidden,
                                             .bundle = app ? app->bundleIdentifier : QString(),
                                             .readAt = now});
    }
    return *it;
}

// Asks after the owners of the planning layers' windows.
QHash<qint32, QString> readOwners(const QVariantList &rows, bool includeBundles, QSet<qint32> &hidden,
                                  FDOwnerStates &states) {
    QHash<qint32, QString> bundles;
    QSet<qint32> met;
    const double now = LYUptime();
    for (const QVariant &raw : rows) {
        const LYWindowRow row = LYWindowRow::read(raw);
        if (!row.layer || *row.layer < 0 || *row.layer > kHighestPlanningLayer || !row.ownerPID ||
            *row.ownerPID <= 0 || met.contains(*row.ownerPID))
            continue;
        const qint32 pid = *row.ownerPID;
        met.insert(pid);
        const FDOwnerState &state = ownerState(states, pid, now);
        if (state.hidden)
            hidden.insert(pid);
        if (includeBundles)
            bundles.insert(pid, state.bundle);
    }
    // met also tells which states to keep. Dropping the others stops the cache from growing with
    // every process ever seen.
    states.removeIf([&met](const FDOwnerStates::iterator &it) { return !met.contains(it.key()); });
    return bundles;
}

} // namespace

FDWindowStack FDReadWindowStacks(bool includeBundles, FDWindowStack *outPointerStack,
                                 QSet<qint32> *outHiddenPIDs, FDOwnerStates *ownerStates,
                                 QList<quint32> *outAllIDs) {
    WindowServer &server = LYPlatform().windowServer();
    const QVariantList onScreen = server.copyWindowList(LYWindowListScope::OnScreenOnly, true);
    const QVariantList rows = merged(onScreen, server.copyWindowList(LYWindowListScope::All, true));

    if (outAllIDs) {
        outAllIDs->clear();
        for (const QVariant &row : rows)
            outAllIDs->append(windowNumber(row));
    }
    QHash<qint32, QString> bundles;
    // Without outHiddenPIDs no owner is asked, so the bundle identifiers stay empty even when
    // includeBundles is true.
    if (outHiddenPIDs) {
        outHiddenPIDs->clear();
        FDOwnerStates local;
        bundles = readOwners(rows, includeBundles, *outHiddenPIDs, ownerStates ? *ownerStates : local);
    }
    // Takes on-screen rows only, up to one layer below the cursor's. Owners found only above layer
    // 3 were not asked, so their rows have no bundle identifier.
    if (outPointerStack)
        *outPointerStack = FDWindowStackInRange(onScreen, bundles, qint64(server.cursorWindowLevel()) - 1);
    return FDWindowStackInRange(rows, bundles, kHighestPlanningLayer);
}
