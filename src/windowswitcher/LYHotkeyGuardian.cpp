#include "windowswitcher/LYHotkeyGuardian.h"

#include "platform/Platform.h"
#include "platform/Processes.h"
#include "windowswitcher/HotkeyLease.h"

#include <QFile>

namespace {

// One blocking wait per turn of the watch loop, so a release or a restore
// request is seen within this time.
constexpr double WHWatchWait = 0.2;
constexpr int WHRestoreTries = 30;
constexpr double WHRetryPause = 0.05;

// The lease as it stands now, when it is still the one this guardian watches.
std::optional<QVariantMap> currentLease(const QString &leasePath, const QString &token) {
    std::optional<QVariantMap> lease = WHRead(leasePath);
    if (!lease || WHToken(*lease) != token)
        return std::nullopt;
    return lease;
}

int released(const QString &leasePath) {
    QFile::remove(WHReadyPath(leasePath));
    return 0;
}

// Restores from the lease, re-reading it before every try and before marking it
// restored: once the owner has released it (or re-armed under a new token),
// nothing here may touch the hot keys it now holds.
int restoreWithRetries(const QString &leasePath, const QString &token) {
    for (int attempt = 0; attempt < WHRestoreTries; ++attempt) {
        const std::optional<QVariantMap> lease = currentLease(leasePath, token);
        if (!lease)
            return released(leasePath);
        if (WHRestore(*lease)) {
            if (std::optional<QVariantMap> latest = currentLease(leasePath, token)) {
                latest->insert(QStringLiteral("phase"), WHPhaseRestored);
                // A failed write still ends with 0: the hot keys are back.
                WHWrite(leasePath, *latest);
            }
            return released(leasePath);
        }
        LYPlatform().processes().pause(WHRetryPause);
    }
    return 7;
}

int watchOwner(LYExitWatch &queue, const QString &leasePath, qint32 ownerPID, const QString &token) {
    for (;;) {
        const bool exited = queue.wait(WHWatchWait);
        const std::optional<QVariantMap> lease = currentLease(leasePath, token);
        if (!lease)
            return released(leasePath);
        // Without a notice, a changed stamp means the owner died unnoticed or
        // its process id now belongs to another process.
        const bool ownerGone = exited || !WHStampMatches(*lease, ownerPID);
        if (ownerGone || lease->value(QStringLiteral("phase")) == WHPhaseRestore)
            return restoreWithRetries(leasePath, token);
    }
}

} // namespace

int LYHotkeyGuardian(const QString &leasePath, qint32 ownerPID) {
    if (ownerPID < 2 || !WHIsLeasePath(leasePath))
        return 2;
    Processes &processes = LYPlatform().processes();
    const std::optional<QVariantMap> lease = WHRead(leasePath);
    if (!lease || WHLeaseOwner(*lease) != ownerPID || !WHStampMatches(*lease, ownerPID) ||
        processes.parentProcessID() != ownerPID)
        return 3;
    const QString token = WHToken(*lease);

    std::unique_ptr<LYExitWatch> queue = processes.makeExitWatch();
    if (!queue)
        return 4;
    if (!queue->watch(ownerPID)) {
        queue.reset();
        // Unwatched, the owner could die unnoticed: give the hot keys back now.
        if (const std::optional<QVariantMap> current = currentLease(leasePath, token))
            WHRestore(*current);
        return 5;
    }
    const QVariantMap ready{{QStringLiteral("owner"), qint64(ownerPID)},
                            {QStringLiteral("guardian"), qint64(processes.processID())},
                            {QStringLiteral("token"), token}};
    if (!WHWrite(WHReadyPath(leasePath), ready))
        return 6;
    return watchOwner(*queue, leasePath, ownerPID, token);
}
