#pragma once

#include "catalog/LYIdentityBuckets.h"

#include <QSet>
#include <QString>
#include <atomic>

// What one catalog shares with the work on its queue, which may outlive it.
// The counters are written on the main thread and read anywhere; a result is
// dropped when the counter it started under moved. The rest belongs to the
// catalog's queue.
struct LYCatalogState {
    // Scans and thumbnails: raised by every scan, cancel and purge.
    std::atomic<quint64> generation{0};
    // Active-Space changes seen; scans of an older epoch are dropped.
    std::atomic<quint64> spaceEpoch{0};
    // Activations and window actions: only the newest may act.
    std::atomic<quint64> actionGeneration{0};
    // The actionGeneration of the newest activation from a registered hot key, else 0.
    std::atomic<quint64> registeredActionGeneration{0};
    // The owner's interaction was opened by a registered hot key: thumbnails
    // may be captured while secure event input is on.
    std::atomic<bool> registeredPreviewSession{false};

    // Queue only.
    LYIdentityBuckets identityBuckets;
    QSet<QString> knownCurrentSpaceKeys; // keys of windows seen on screen since the last Space change

    bool superseded(quint64 scanGeneration, quint64 scanSpaceEpoch) const {
        return generation.load() != scanGeneration || spaceEpoch.load() != scanSpaceEpoch;
    }
};
