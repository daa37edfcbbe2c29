/*
 * Runs player scripts and turns their answers into snapshots. Both reading and commanding go
 * through LYMediaScript, which checks the session gate and the target around the run. A reader's
 * answer is a list with fixed places (title, artist, album, duration, position, state and an
 * optional cover address), and unusable numbers in it become zero rather than failing the read.
 */
#include "dockpreview/LYMediaAutomation.h"

#include "dockpreview/LYMediaError.h"
#include "dockpreview/LYMediaPlayerScripts.h"
#include "dockpreview/LYMediaSystemRead.h"
#include "platform/Automation.h"
#include "platform/Platform.h"

#include <QStringList>
#include <cmath>

namespace {

bool usable(double value) {
    return std::isfinite(value) && value > 0;
}

} // namespace

std::optional<QVariant> LYMediaScript(const QString &source, LYError *error, const LYMediaCurrent &current) {
    if (!LYMediaSessionAllowed() || !current()) {
        LYFail(error, LYMediaErrorDomain, LYMediaSessionChangedCode,
               QStringLiteral("会话锁定或安全输入期间暂停媒体访问。"));
        return std::nullopt;
    }
    const LYScriptResult run = LYPlatform().automation().runAppleScript(source);
    // The run blocks, so the session or target may have changed meanwhile. This test precedes the
    // one for a result, so such a change is reported even when the script itself failed.
    if (!LYMediaSessionAllowed() || !current()) {
        LYFail(error, LYMediaErrorDomain, LYMediaSessionChangedCode,
               QStringLiteral("会话已变化，忽略媒体返回结果。"));
        return std::nullopt;
    }
    if (!run.result) {
        LYFail(error, LYMediaErrorDomain, run.errorNumber,
               run.errorMessage.isEmpty() ? QStringLiteral("播放器未返回媒体信息。") : run.errorMessage);
        return std::nullopt;
    }
    return run.result;
}

int LYMediaAutomationStatus(const QString &bundleID, bool askUser) {
    // Returning here keeps the system from being asked, and so from prompting the user, for any
    // other application or while the gate is closed.
    if (!LYMediaSessionAllowed() || !LYMediaIsPlayer(bundleID))
        return LYAutomationNotPermitted;
    return LYPlatform().automation().permissionStatus(bundleID, askUser);
}

std::optional<MediaSnapshot> LYMediaReadPlayer(const QString &bundleID, const LYMediaCurrent &current) {
    if (!LYMediaIsPlayer(bundleID))
        return std::nullopt;
    const std::optional<QVariant> answer = LYMediaScript(LYMediaPlayerReadScript(bundleID), nullptr, current);
    if (!answer || answer->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList items = answer->toList();
    // The first six items are read by index below, so a shorter list must be refused here.
    if (items.size() < 6)
        return std::nullopt;
    const QString title = LYMediaString(items.at(0));
    if (title.isEmpty())
        return std::nullopt;
    // A missing number becomes 0, which stands for an unknown duration from here on. A Spotify
    // value of 215000 becomes 215 seconds.
    double duration = LYMediaNumber(items.at(3)).value_or(0);
    // Spotify reports milliseconds.
    if (bundleID == LYMediaSpotify)
        duration /= 1000;
    if (!usable(duration))
        duration = 0;
    double position = LYMediaNumber(items.at(4)).value_or(0);
    if (!usable(position))
        position = 0;
    // The limit applies only to a known duration; with 0 it would push every position back to the
    // start. A position of 216.2 in a track of 215 seconds becomes 215.
    if (duration > 0)
        position = std::min(position, duration);
    // Seeking is offered only with a known duration, since without one there is no range to move
    // in.
    QStringList capabilities{LYMediaPlayPause, LYMediaPrevious, LYMediaNext};
    if (duration > 0)
        capabilities << LYMediaSeek;
    MediaSnapshot result{
        {LYMediaAvailableKey, true},
        {LYMediaBundleIDKey, bundleID},
        {LYMediaTitleKey, title},
        {LYMediaArtistKey, LYMediaString(items.at(1))},
        {LYMediaAlbumKey, LYMediaString(items.at(2))},
        {LYMediaDurationKey, duration},
        {LYMediaElapsedKey, position},
        {LYMediaPlayingKey, LYMediaString(items.at(5)).toLower() == QStringLiteral("playing")},
        {LYMediaCapabilitiesKey, capabilities},
        {LYMediaBackendKey, LYMediaBackendAutomation}};
    // The address is optional, so the size test must come before the access to the seventh item.
    if (items.size() >= 7 && !LYMediaString(items.at(6)).isEmpty())
        result.insert(LYMediaArtworkURLKey, LYMediaString(items.at(6)));
    return result;
}
