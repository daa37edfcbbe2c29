#pragma once

#include "catalog/LYWindowItem.h"

#include <QSet>
#include <QString>
#include <map>
#include <optional>

// How a catalog remembers window records between scans, in memory only: a map
// from IdentityBucketKey to the records filed under it, in order. Another
// application's record is filed under "%d:%lu" (process, hash of its
// Accessibility element), an own window's record under its own key, so a
// lookup reads one bucket and compares elements inside it.
using LYIdentityBuckets = std::map<QString, LYWindowItems>;

// At most this many records are remembered.
inline constexpr int LYIdentityLimit = 600;

// "%d:%lu": the process and the element's hash as an unsigned decimal.
QString LYIdentityBucketKey(qint32 pid, const LYAXElement &element);

// The WindowItemKey of one of the program's own windows, "local:%d:%.6f:%u":
// the same for the same window throughout one run of the program.
QString LYLocalWindowKey(qint32 pid, double launchTime, quint32 windowNumber);

// The key of the first remembered record whose element equals `element`;
// nothing when the window is new. Title, frame, number and order play no part.
std::optional<QString> LYRememberedKey(const LYIdentityBuckets &buckets, qint32 pid,
                                       const LYAXElement &element);

// The buckets after a scan that ran to its end. `fresh` holds this scan's
// records; `processed` the processes it read completely (their old records
// are replaced, which forgets closed windows); `running` every running
// process (records of others are dropped); `full` an all-Spaces scan without
// an application filter, which keeps only its own records. This scan's
// records come first, each process and key once, LYIdentityLimit in all.
LYIdentityBuckets LYMergeIdentityBuckets(const LYIdentityBuckets &old, const LYIdentityBuckets &fresh,
                                         const QSet<qint32> &processed, const QSet<qint32> &running,
                                         bool full);
