/*
 * Runs AppleScript sources against the simulated Music player and checks what each returns and
 * with which error number. Two lambdas build the seek and cover scripts around the text they are
 * given, so a case can put a malformed number or a badly escaped title into an otherwise exact
 * script. The cases share one player and its state.
 */
#include "platform/sim/SimAutomation.h"
#include "platform/Automation.h"
#include "platform/sim/SimDesktopTest.h"

namespace {

// The simulated players accept only their exact scripts: a changed character,
// a number written with a decimal comma or a title that breaks out of its
// string literal does not compile.
TEST_F(SimDesktopTest, PlayersUnderstandOnlyTheirExactScripts) {
    // Both scripts ask whether the player is running, so it is launched before the first of them.
    desktop().launchApplication({SimAutomation::Music, "音乐"});
    SimAutomation &players = desktop().automation();
    players.setPermission(SimAutomation::Music, LYAutomationPermitted);
    // The title holds quotes and the artist a backslash, so a cover script matches this track only
    // if both are escaped in its source.
    players.setPlaylist(SimAutomation::Music, {{"say \"hi\"", "A\\B", "", 200, "COVER", {}}});
    players.setPlayerState(SimAutomation::Music, SimPlayerState::Playing);

    // The position is passed as text rather than as a number, so that a decimal comma or a stray
    // blank can be written into it.
    const auto seek = [](const char *position) {
        return QStringLiteral(
                   "with timeout of 1 seconds\n"
                   "if not application id \"com.apple.Music\" is running then error \"播放器已退出\"\n"
                   "tell application id \"com.apple.Music\"\n"
                   "set lyDuration to duration of current track as real\n"
                   "if lyDuration is less than or equal to 0 then error \"当前媒体没有有效时长\"\n"
                   "set lyPosition to %1\n"
                   "if lyPosition is greater than lyDuration then set lyPosition to lyDuration\n"
                   "set player position to lyPosition\n"
                   "end tell\n"
                   "end timeout")
            .arg(QString::fromUtf8(position));
    };
    const auto cover = [](const char *title, const char *artist) {
        return QStringLiteral(
                   "with timeout of 1 seconds\n"
                   "if not application id \"com.apple.Music\" is running then return missing value\n"
                   "tell application id \"com.apple.Music\"\n"
                   "try\n"
                   "set t to current track\n"
                   "if name of t as text is not \"%1\" then return missing value\n"
                   "if artist of t as text is not \"%2\" then return missing value\n"
                   "return raw data of artwork 1 of t\n"
                   "on error\n"
                   "return missing value\n"
                   "end try\n"
                   "end tell\n"
                   "end timeout")
            .arg(QString::fromUtf8(title), QString::fromUtf8(artist));
    };
    const struct {
        const char *name;
        QString source;
        // No value means that the source did not compile; an invalid QVariant means that it ran
        // and returned nothing, as for the cover of another track.
        std::optional<QVariant> result;
    } cases[] = {
        {"seek", seek("12.500"), QVariant()},
        {"seek with a decimal comma", seek("12,500"), std::nullopt},
        {"seek with a blank too many", seek("12.500 "), std::nullopt},
        {"cover, escaped", cover("say \\\"hi\\\"", "A\\\\B"), QVariant(QByteArray("COVER"))},
        {"cover of another track", cover("other", "A\\\\B"), QVariant()},
        {"cover, quote not escaped", cover("say \"hi\"", "A\\\\B"), std::nullopt},
        {"cover, backslash not escaped", cover("say \\\"hi\\\"", "A\\B"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LYScriptResult run = players.runAppleScript(c.source);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.errorNumber, c.result ? 0 : -2741);
    }
    // The first case set this position, and the refused seeks after it have not moved it.
    EXPECT_DOUBLE_EQ(players.position(SimAutomation::Music), 12.5);
}

} // namespace
