#pragma once

#include "focus/FDScreenContext.h"
#include "focus/FDWindowRow.h"
#include "focus/FDWindowStacks.h"
#include "platform/LYAXElement.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

// Where the focus is, as far as the tick knows it: a window number, or a
// rectangle in the window server's coordinates to match, or both.
struct FDFocusHint {
    quint32 id = 0; // 0: match by rect
    std::optional<QRectF> rect{};
};

// The last focused window the read matched, so an unchanged focus needs no
// geometry read. Empty: pid 0.
struct FDFocusCache {
    qint32 pid = 0;
    LYAXElement window{};
    quint32 id = 0;
};

// What a group read depends on: the lead, and the ids and layers of its
// application's candidate rows.
struct FDSignature {
    quint32 leadID = 0;
    QList<QPair<quint32, int>> members{};

    bool operator==(const FDSignature &) const = default;
};

// One application's group as last read; no group after a failed read, which
// is never reused.
struct FDGroupCacheEntry {
    std::optional<FDMainWindowGroup> group{};
    double time = 0; // uptime of the read
    FDSignature signature{};
};

// By the lead's process id.
using FDGroupCache = QHash<qint32, FDGroupCacheEntry>;

// What the tick hands the read queue. The three caches are shared: only the
// read queue changes them; the main thread swaps in new empty ones, and a
// read in flight keeps the ones it was given.
struct FDSnapshotRequest {
    std::optional<FDFocusHint> hint{}; // none: read the focus through Accessibility
    qint32 process = 0;                // the front application's, or the previewed window's
    quint32 preview = 0;               // the previewed window, 0 = none
    quint64 generation = 0;
    qint32 ownProcess = 0; // this program, whose groups are never read
    QJsonObject configuration{};
    std::shared_ptr<FDFocusCache> focusCache{};
    std::shared_ptr<FDGroupCache> groupCache{};
    std::shared_ptr<FDOwnerStates> ownerStates{};
    QHash<QString, quint32> leads{}; // remembered lead per context
    QSet<QString> desktopScreens{};  // contexts whose desktop was clicked
    QSet<quint32> panelIDs{};        // the dimmer's own panels, veils and hand-off sources
    QList<FDScreenContext> screens{};
};

// What the read hands back to the main queue.
struct FDSnapshotResult {
    QList<FDScreenContext> screens{}; // each with the read's main-window groups
    FDWindowStack candidates{};       // rows the plan may use, front to back
    std::optional<FDWindowRow> focus{};
    QSet<QString> desktopScreens{};
    QJsonObject configuration{};
    QString failure{}; // why the focus was not placed; null when it was
    FDWindowStack pointerStack{};
    FDWindowStack planningStack{};
    std::optional<QList<quint32>> windowIDs{}; // every window the stacks saw
    quint64 generation = 0;
    quint32 preview = 0;
    qint32 process = 0;
    bool independent = false;
};
