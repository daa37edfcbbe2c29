#pragma once

#include "dockpreview/MediaSnapshot.h"

#include <QString>
#include <functional>

class QWidget;

// The hovered application: its name stands in for a missing title, the icon
// of its running process for a missing cover.
struct LYMediaCardTarget {
    qint32 pid = 0;
    QString applicationName;
};

// What the card's controls send to their owner: a command of the media
// backend with its value (the position in seconds for "seek", else 0).
using LYMediaCardCommand = std::function<void(const QString &command, double value)>;

// Fills root (the preview panel's content, 230 points high and 260 to 420
// wide) with the media card: cover, title, artist, previous/play-pause/next
// buttons enabled by the media's capabilities and, for a duration of up to
// 366 days, a progress slider that reports once, when the knob is let go,
// with the elapsed and remaining time beneath it. The card keeps no state:
// its owner builds it anew from each snapshot. Texts from the player are
// shown as plain text.
void LYBuildMediaCard(QWidget *root, const MediaSnapshot &snapshot, const LYMediaCardTarget &target,
                      const LYMediaCardCommand &onCommand);

// Seconds as "m:ss", or "h:mm:ss" from one hour on; "—" for a time that is not
// finite, negative or above 366 days.
QString LYMediaTimeText(double seconds);
