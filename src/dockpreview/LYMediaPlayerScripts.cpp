/*
 * Assembles AppleScript source as text and returns it; nothing is run here. The scripts share one
 * frame: a time-out, a test that the player is running, then a tell block. The read and cover
 * scripts answer an empty value when the player is gone, while the command script raises an error.
 * For a command the bundle id is checked first, then commandWord or seekBody supplies the
 * statements inside the tell block.
 */
#include "dockpreview/LYMediaPlayerScripts.h"

#include "dockpreview/MediaSnapshot.h"

#include <QStringList>
#include <cmath>

namespace {

QString lines(const QStringList &list) {
    return list.join(QLatin1Char('\n'));
}

// A seek is no fixed word, so it yields nothing here and LYMediaCommandScript tests for it
// afterwards.
std::optional<QString> commandWord(const QString &command) {
    if (command == LYMediaPlayPause)
        return QStringLiteral("playpause");
    if (command == LYMediaNext)
        return QStringLiteral("next track");
    if (command == LYMediaPrevious)
        return QStringLiteral("previous track");
    return std::nullopt;
}

// The limit is applied inside the script, where the current track's duration is known. A Spotify
// duration of 200000 becomes 200 seconds, so a seek to 250 lands at 200.
QString seekBody(const QString &bundleID, double position) {
    QStringList body{QStringLiteral("set lyDuration to duration of current track as real")};
    // Spotify reports durations in milliseconds.
    if (bundleID == LYMediaSpotify)
        body << QStringLiteral("set lyDuration to lyDuration / 1000");
    // Without this test a duration of 0 would turn a seek into a jump to the start. Three fixed
    // decimals keep an exponent out of the script: 12.5 is written 12.500.
    body << QStringLiteral("if lyDuration is less than or equal to 0 then error \"当前媒体没有有效时长\"")
         << QStringLiteral("set lyPosition to ") + QString::number(position, 'f', 3)
         << QStringLiteral("if lyPosition is greater than lyDuration then set lyPosition to lyDuration")
         << QStringLiteral("set player position to lyPosition");
    return lines(body);
}

} // namespace

QString LYMediaPlayerReadScript(const QString &bundleID) {
    // Music gets a literal here so that the list has seven items for both players.
    const QString artwork =
        bundleID == LYMediaSpotify ? QStringLiteral("artwork url of t as text") : QStringLiteral("\"\"");
    // The running test stands before the tell block, since telling an application that is not
    // running would start it. Spotify's duration leaves here still in milliseconds.
    return lines(
        {QStringLiteral("with timeout of 1 seconds"),
         QStringLiteral("if not application id \"") + bundleID +
             QStringLiteral("\" is running then return {}"),
         QStringLiteral("tell application id \"") + bundleID + QStringLiteral("\""),
         QStringLiteral("if player state is stopped then return {}"),
         QStringLiteral("set t to current track"),
         QStringLiteral("return {name of t as text, artist of t as text, album of t as text, duration of t "
                        "as real, player position as real, player state as text, ") +
             artwork + QStringLiteral("}"),
         QStringLiteral("end tell"), QStringLiteral("end timeout")});
}

QString LYMediaScriptLiteral(const QString &text) {
    QString escaped = text;
    // Backslashes go first: in the other order the backslash put before a quote would itself be
    // doubled, and the quote would end the literal early.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return escaped;
}

// The try block turns a script error, such as a track without artwork, into missing value.
QString LYMediaCoverScript(const QString &title, const QString &artist) {
    return lines(
        {QStringLiteral("with timeout of 1 seconds"),
         QStringLiteral("if not application id \"com.apple.Music\" is running then return missing value"),
         QStringLiteral("tell application id \"com.apple.Music\""), QStringLiteral("try"),
         QStringLiteral("set t to current track"),
         QStringLiteral("if name of t as text is not \"") + LYMediaScriptLiteral(title) +
             QStringLiteral("\" then return missing value"),
         QStringLiteral("if artist of t as text is not \"") + LYMediaScriptLiteral(artist) +
             QStringLiteral("\" then return missing value"),
         QStringLiteral("return raw data of artwork 1 of t"), QStringLiteral("on error"),
         QStringLiteral("return missing value"), QStringLiteral("end try"), QStringLiteral("end tell"),
         QStringLiteral("end timeout")});
}

std::optional<QString> LYMediaCommandScript(const QString &bundleID, const QString &command,
                                            double position) {
    if (!LYMediaIsPlayer(bundleID))
        return std::nullopt;
    QString body;
    if (const auto word = commandWord(command))
        body = *word;
    else if (command == LYMediaSeek && std::isfinite(position) && position >= 0)
        body = seekBody(bundleID, position);
    else
        return std::nullopt;
    return lines({QStringLiteral("with timeout of 1 seconds"),
                  QStringLiteral("if not application id \"") + bundleID +
                      QStringLiteral("\" is running then error \"播放器已退出\""),
                  QStringLiteral("tell application id \"") + bundleID + QStringLiteral("\""), body,
                  QStringLiteral("end tell"), QStringLiteral("end timeout")});
}
