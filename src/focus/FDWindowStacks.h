#pragma once

#include "focus/FDWindowRow.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// What the workspace said about the application of one process, and when.
struct FDOwnerState {
    bool hidden = false;
    QString bundle{};  // empty when it has none or no running application was found
    double readAt = 0; // uptime
};

// By process id. Read and changed only on the dimmer's read queue.
using FDOwnerStates = QHash<qint32, FDOwnerState>;

// One pass over two copies of the window list (on screen, and all windows,
// both without desktop elements): answers the planning stack (layers 0 to 3,
// on-screen rows first, then the windows of other Spaces and minimized or
// off-screen ones, each window once, at its on-screen place).
//
// Optionally it also gives the pointer stack (the on-screen rows from layer 0
// up to one below the cursor window level: menus and the Dock block a click,
// the pointer's own windows never do), the processes whose application is
// hidden, and the window numbers of every listed window. The workspace is
// asked about a process at most once per 2 seconds of uptime (ownerStates
// remembers, and forgets processes that own no window of layers 0 to 3);
// bundle identifiers are put on the rows only when includeBundles is set and
// the hidden processes are asked for.
FDWindowStack FDReadWindowStacks(bool includeBundles, FDWindowStack *outPointerStack,
                                 QSet<qint32> *outHiddenPIDs, FDOwnerStates *ownerStates,
                                 QList<quint32> *outAllIDs);
