#pragma once

#include "dockpreview/LYMediaOwner.h"
#include "dockpreview/LYMediaSession.h"
#include "dockpreview/MediaSnapshot.h"

#include <QSet>
#include <QVariant>

class LYSemaphore;

// Reads of the system's now-playing service for one target application, on
// the media read queue. Every asynchronous call takes one of eight
// process-wide slots without waiting and gives it back when its answer runs
// (or is dropped unrun); a call without a free slot is not made, so a service
// that never answers holds at most eight calls. Each batch of calls is awaited
// for at most 1.2 seconds; the gate and the still-current check are asked
// before every call and after every wait.

// The eight slots.
LYSemaphore &LYMediaSPISlots();

// The key text of an information key by its constant's name; the name itself
// when the service does not export the constant.
QString LYMediaKey(const QString &constantName);
// The value when it is a text, else the empty text.
QString LYMediaString(const QVariant &value);
// The value when it is a finite number (not a Boolean), else nothing.
std::optional<double> LYMediaNumber(const QVariant &value);
// The text the client answers for the property, else the empty text.
QString LYMediaClientString(const std::optional<QVariantMap> &client, const QString &property);

// The position now, in seconds: the raw elapsed time (finite, at least 0)
// advanced by rate times the time since the timestamp while playing (for a
// timestamp in the past, less than ten days old), at most the duration when
// that is positive.
double LYMediaElapsed(bool playing, const QVariant &timestamp, double elapsed, double duration, double rate);

// The session's owner: its process id and client; nothing when the service
// offers neither function, the wait timed out, the gate closed or the read
// stopped being current.
std::optional<MediaOwnerRecord> LYMediaReadOwner(const LYMediaCurrent &current);

// The target's now-playing media through the system: nothing unless the
// owner matches the target before and after the information was read, and
// the information has a title. The result has backend "system".
std::optional<MediaSnapshot> LYMediaReadSystem(const QString &target, const QSet<qint32> &targetPIDs,
                                               const LYMediaCurrent &current);
