#pragma once

#include "base/LYError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The display configuration a layout belongs to: the connected displays with
// their arrangement, resolution, rotation and mirroring.
class QYDisplayConfiguration {
  public:
    // One comparable text for a display list: each display as
    // "id|x,y,width,height|rotation|mirror", sorted by id, joined by ";".
    // Names and the main display take no part. Locale-free; pure.
    static QString fingerprint(const QJsonArray &displays);

    // The active displays as records sorted by id, each with its display
    // number "cgID" (never stored). Empty when none can be read. Any thread:
    // off main it waits for main to look up the screen names, so main must
    // never wait for the calling thread.
    static QJsonArray currentDisplays();

    // A new, unsaved profile for these displays (their records without "cgID"),
    // named after their number, with no rules.
    static QJsonObject newProfile(const QJsonArray &displays);

    // Moves the connected displays to the profile's saved origins (rounded to
    // whole points) in one transaction for this login session. Refuses, having
    // changed nothing, unless the same displays with the same resolution,
    // rotation and mirroring are connected. Main thread.
    static bool activate(const QJsonObject &profile, LYError *error);
};
