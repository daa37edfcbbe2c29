#pragma once

#include "base/LYError.h"
#include "dockpreview/LYMediaSession.h"

#include <QSet>
#include <QString>
#include <optional>

// The system's number of a command: "playPause" 2, "next" 4, "previous" 5;
// none for any other ("seek" moves the position instead).
std::optional<int> LYMediaCommandNumber(const QString &command);

// One command as the main thread hands it to the read queue.
struct LYMediaCommandRequest {
    QString backend;   // of the snapshot the command was given for
    QString target;    // the hovered application
    QSet<qint32> pids; // its running processes
    QString command;
    double value = 0;    // the position asked for ("seek")
    double position = 0; // value limited to the snapshot's duration ("seek")
};

// Sends the command on the read queue: for the system backend only after a
// fresh read still finds the target's media (so nothing reaches another
// player), for the automation backend only with the player's permission.
// Answers the error, or nothing on success.
std::optional<LYError> LYMediaSendCommand(const LYMediaCommandRequest &request,
                                          const LYMediaCurrent &current);
