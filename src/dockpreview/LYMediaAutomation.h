#pragma once

#include "base/LYError.h"
#include "dockpreview/LYMediaSession.h"
#include "dockpreview/MediaSnapshot.h"

#include <QVariant>
#include <optional>

// Music and Spotify through their scripting interface, on the media read
// queue. A script runs only while the gate is open and the run is current,
// and its answer counts only if both still hold when it returns.

// Runs source; the result descriptor, or nothing with *error (when given):
// 3072 before or after a run the gate or a change of target voids, else the
// script's own error number and message ("播放器未返回媒体信息。" without one).
std::optional<QVariant> LYMediaScript(const QString &source, LYError *error, const LYMediaCurrent &current);

// The automation permission for Music or Spotify (0: permitted); -1743 for
// another application or while the gate is closed. Only askUser may make the
// system ask the user.
int LYMediaAutomationStatus(const QString &bundleID, bool askUser);

// The player's current track, with backend "automation"; nothing when the
// player is not running, stopped, not permitted, or gives no title. Spotify's
// cover address travels in the internal "artworkURL".
std::optional<MediaSnapshot> LYMediaReadPlayer(const QString &bundleID, const LYMediaCurrent &current);
