#pragma once

#include <QString>
#include <optional>

// The AppleScript texts sent to Music and Spotify, lines joined by line feeds.
// Every script is bounded by a one-second time-out and never launches a
// player. Texts from the player (a title, an artist) are inserted only as
// string literals, escaped; numbers are written without the locale.

// Reads the current track: {name, artist, album, duration, position, state,
// artwork}; {} when the player is not running or stopped. The artwork item is
// Spotify's cover address, an empty text for Music.
QString LYMediaPlayerReadScript(const QString &bundleID);

// Music's cover of the current track as raw data, only while the current
// track still has this title and artist; missing value otherwise.
QString LYMediaCoverScript(const QString &title, const QString &artist);

// The body of an AppleScript string literal: backslashes doubled, then double
// quotes preceded by a backslash.
QString LYMediaScriptLiteral(const QString &text);

// The script of a command ("playPause", "next", "previous", "seek" to
// position seconds) for Music or Spotify; nothing for another application,
// another command, or a seek to a negative or non-finite position.
std::optional<QString> LYMediaCommandScript(const QString &bundleID, const QString &command, double position);
