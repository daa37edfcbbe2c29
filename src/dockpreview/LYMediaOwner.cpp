/*
 * Decides from names and process ids whose media is playing, without keeping state.
 */
#include "dockpreview/LYMediaOwner.h"

bool LYMediaOwnerMatches(const QString &target, const QString &owner, const QString &parent,
                         std::optional<qint32> pid, const QSet<qint32> &targetPIDs) {
    if (target.isEmpty())
        return false;
    // Once either name is known the answer is given here, so the process id is not consulted.
    if (!owner.isEmpty() || !parent.isEmpty())
        return target == owner || target == parent;
    return pid && *pid > 0 && targetPIDs.contains(*pid);
}

bool LYMediaOwnerMatches(const QString &target, const MediaOwnerRecord &record,
                         const QSet<qint32> &targetPIDs) {
    return LYMediaOwnerMatches(target, record.owner, record.parent, record.pid, targetPIDs);
}

bool LYMediaSameOwner(const MediaOwnerRecord &first, const MediaOwnerRecord &second) {
    // A missing id becomes 0 and is then treated like any other id below 1.
    const qint32 firstPID = first.pid.value_or(0), secondPID = second.pid.value_or(0);
    if (firstPID < 1 && secondPID < 1) {
        if (!first.owner.isEmpty() && first.owner == second.owner)
            return true;
        return !first.parent.isEmpty() && first.parent == second.parent;
    }
    // With an id on one side only, the reads differ even if their names agree: 12 against none is
    // false.
    return firstPID > 0 && firstPID == secondPID;
}
