/*
 * Pins down the exact AppleScript text built for the two scriptable players: reading the current
 * track, fetching a cover, and sending a command. Scripts are compared byte for byte, since a lost
 * quote or line break could change what the player is told. Later tests cover what must not yield
 * a script, the independence from the locale, and the command numbers. No script is run here, so
 * only the text is proven.
 */
#include "dockpreview/LYMediaCommand.h"
#include "dockpreview/LYMediaPlayerScripts.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

const QString Music = QStringLiteral("com.apple.Music");
const QString Spotify = QStringLiteral("com.spotify.client");

// Compares two script texts as UTF-8 bytes, so that a changed quote, blank or
// line break shows in the failure.
void expectBytes(const std::optional<QString> &actual, const char *expected) {
    // Stops this helper before an empty optional is dereferenced; the calling test still goes on
    // to its next script.
    ASSERT_TRUE(actual.has_value());
    EXPECT_EQ(actual->toUtf8().toStdString(), std::string(expected));
}

TEST(MediaScriptsTest, ReadScriptsOfBothPlayers) {
    // The running check stands before the tell block because addressing an application that is not
    // running would launch it. Both players return seven items in the same order, so one reader
    // can take either list; Music fills the last with an empty text where Spotify gives its
    // artwork url.
    expectBytes(LYMediaPlayerReadScript(Music), R"(with timeout of 1 seconds
if not application id "com.apple.Music" is running then return {}
tell application id "com.apple.Music"
if player state is stopped then return {}
set t to current track
return {name of t as text, artist of t as text, album of t as text, duration of t as real, player position as real, player state as text, ""}
end tell
end timeout)");
    expectBytes(LYMediaPlayerReadScript(Spotify), R"(with timeout of 1 seconds
if not application id "com.spotify.client" is running then return {}
tell application id "com.spotify.client"
if player state is stopped then return {}
set t to current track
return {name of t as text, artist of t as text, album of t as text, duration of t as real, player position as real, player state as text, artwork url of t as text}
end tell
end timeout)");
}

TEST(MediaScriptsTest, CoverScriptEscapesTheTitleAndArtistInsideTheirLiterals) {
    // Written out, a"b\c becomes a\"b\\c. The backslash that guards a quote must not itself be
    // doubled, so the two replacements cannot be done in the order quote, then backslash.
    EXPECT_EQ(LYMediaScriptLiteral(QStringLiteral("a\"b\\c")), QStringLiteral("a\\\"b\\\\c"));
    // Backslash, double quote, a line break and curly quotes: only the first
    // two are escaped; the rest stands as it is inside the literal.
    expectBytes(LYMediaCoverScript(QString::fromUtf8("Back\\slash \"Live\"\nTake “Two” ‘B’"),
                                   QString::fromUtf8("A \"Band\"")),
                "with timeout of 1 seconds\n"
                "if not application id \"com.apple.Music\" is running then return missing value\n"
                "tell application id \"com.apple.Music\"\n"
                "try\n"
                "set t to current track\n"
                "if name of t as text is not \"Back\\\\slash \\\"Live\\\"\nTake “Two” ‘B’\" then return "
                "missing value\n"
                "if artist of t as text is not \"A \\\"Band\\\"\" then return missing value\n"
                "return raw data of artwork 1 of t\n"
                "on error\n"
                "return missing value\n"
                "end try\n"
                "end tell\n"
                "end timeout");
}

TEST(MediaScriptsTest, CommandScriptsForBothPlayers) {
    const char *frame = "with timeout of 1 seconds\n"
                        "if not application id \"%1\" is running then error \"播放器已退出\"\n"
                        "tell application id \"%1\"\n"
                        "%2\n"
                        "end tell\n"
                        "end timeout";
    // The two-argument arg() fills both places in one pass, so nothing inside the body is taken
    // for a placeholder.
    const auto expected = [&](const QString &player, const QString &body) {
        return QString::fromUtf8(frame).arg(player, body).toUtf8().toStdString();
    };
    for (const QString &player : {Music, Spotify}) {
        SCOPED_TRACE(player.toStdString());
        // Position 99 appears nowhere in the expected text: these commands ignore it. The first
        // pair spells out its type so that the braced ones after it can take it over.
        for (const auto &[command, word] :
             {std::pair{"playPause", "playpause"}, {"next", "next track"}, {"previous", "previous track"}})
            expectBytes(LYMediaCommandScript(player, command, 99), expected(player, word).c_str());
    }
    // The limit against the track's length sits in the script, because only the player knows the
    // length when the command runs. The position is written with three decimals, 12.5 as 12.500.
    expectBytes(LYMediaCommandScript(Music, "seek", 12.5),
                expected(Music,
                         "set lyDuration to duration of current track as real\n"
                         "if lyDuration is less than or equal to 0 then error \"当前媒体没有有效时长\"\n"
                         "set lyPosition to 12.500\n"
                         "if lyPosition is greater than lyDuration then set lyPosition to lyDuration\n"
                         "set player position to lyPosition")
                    .c_str());
    // Spotify gives the duration in milliseconds but takes the position in seconds, hence the
    // extra division before the comparison. Position 0 is the lowest one accepted.
    expectBytes(LYMediaCommandScript(Spotify, "seek", 0),
                expected(Spotify,
                         "set lyDuration to duration of current track as real\n"
                         "set lyDuration to lyDuration / 1000\n"
                         "if lyDuration is less than or equal to 0 then error \"当前媒体没有有效时长\"\n"
                         "set lyPosition to 0.000\n"
                         "if lyPosition is greater than lyDuration then set lyPosition to lyDuration\n"
                         "set player position to lyPosition")
                    .c_str());
}

TEST(MediaScriptsTest, SeekPositionIsWrittenWithoutTheLocale) {
    const QLocale saved;
    // German writes a decimal comma; 12,500 in the script would no longer be the number 12.5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::optional<QString> script = LYMediaCommandScript(Music, "seek", 12.5);
    // Restored before the assertion, which leaves the test on failure and would otherwise hand the
    // German default to the tests after it.
    QLocale::setDefault(saved);
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->contains("set lyPosition to 12.500\n"));
}

TEST(MediaScriptsTest, OnlyTheTwoPlayersAndTheFourCommandsGetAScript) {
    // A refusal is an empty optional, not an empty script. NaN needs its own row because it
    // compares false with everything and would slip past a plain check for negative values.
    const struct {
        const char *name;
        QString player, command;
        double position;
    } refused[] = {
        {"another application", "other.app", "playPause", 0},
        {"a web browser", "com.google.Chrome", "seek", 10},
        {"quit", Music, "quit", 0},
        {"unknown command", Spotify, "stop", 0},
        {"negative position", Music, "seek", -1},
        {"position not finite", Spotify, "seek", qQNaN()},
        {"infinite position", Spotify, "seek", qInf()},
    };
    for (const auto &c : refused)
        EXPECT_EQ(LYMediaCommandScript(c.player, c.command, c.position), std::nullopt) << c.name;
}

TEST(MediaScriptsTest, CommandNumbers) {
    EXPECT_EQ(LYMediaCommandNumber("playPause"), 2);
    EXPECT_EQ(LYMediaCommandNumber("next"), 4);
    EXPECT_EQ(LYMediaCommandNumber("previous"), 5);
    // Seek is a valid command with a script but has no number, so a caller must handle the empty
    // result for it as well.
    EXPECT_EQ(LYMediaCommandNumber("seek"), std::nullopt);
    EXPECT_EQ(LYMediaCommandNumber("quit"), std::nullopt);
}

} // namespace
