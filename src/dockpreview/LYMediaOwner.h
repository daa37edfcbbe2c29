#pragma once

#include <QSet>
#include <QString>
#include <optional>

// Who owns the system's now-playing session, as read from it.
struct MediaOwnerRecord {
    std::optional<qint32> pid; // the now-playing process; nullopt when not read
    QString owner;             // the client's bundle identifier; empty when unknown
    QString parent;            // the client's parent application; empty when unknown

    bool operator==(const MediaOwnerRecord &) const = default;
};

// Whether now-playing media belongs to the target application. A named owner
// or parent decides alone (a matching process id never overrides another
// application's name); only without either does the process id count, and it
// must be one of the target's. An empty target never matches.
bool LYMediaOwnerMatches(const QString &target, const QString &owner, const QString &parent,
                         std::optional<qint32> pid, const QSet<qint32> &targetPIDs);
bool LYMediaOwnerMatches(const QString &target, const MediaOwnerRecord &record,
                         const QSet<qint32> &targetPIDs);

// Whether two reads saw the same owner: the same positive process id, or,
// when neither has one, the same non-empty owner or the same non-empty
// parent.
bool LYMediaSameOwner(const MediaOwnerRecord &first, const MediaOwnerRecord &second);
