/*
 * Delivers one media command through the backend its snapshot came from. The system interface acts
 * on whatever is playing, so that path first reads the session again and confirms the owner; the
 * scripting path addresses the player by name and needs its permission instead. Both recheck the
 * target and the session gate just before sending, because the steps before may take time. An
 * empty answer means success.
 */
#include "dockpreview/LYMediaCommand.h"

#include "dockpreview/LYMediaAutomation.h"
#include "dockpreview/LYMediaError.h"
#include "dockpreview/LYMediaPlayerScripts.h"
#include "dockpreview/LYMediaSystemRead.h"
#include "dockpreview/MediaSnapshot.h"
#include "platform/MediaRemote.h"
#include "platform/Platform.h"

#include <cmath>

namespace {

std::optional<LYError> sendToSystem(const LYMediaCommandRequest &request, const LYMediaCurrent &current) {
    // The request's snapshot may be out of date, so ownership and duration are taken from this new
    // read.
    const std::optional<MediaSnapshot> fresh = LYMediaReadSystem(request.target, request.pids, current);
    if (!fresh || !fresh->value(LYMediaAvailableKey).toBool())
        return LYMediaError(4, QStringLiteral("当前媒体已不属于该应用，未向其它播放器发送操作。"));
    // The read above takes time, so its precondition is tested again before anything is sent.
    if (!current() || !LYMediaSessionAllowed())
        return LYMediaError(LYMediaSessionChangedCode, QStringLiteral("会话已变化，本次操作未发送。"));
    MediaRemote &remote = LYPlatform().mediaRemote();
    // Seek is handled apart because it has no command number and would fail the lookup below.
    if (request.command == LYMediaSeek) {
        const double duration = fresh->value(LYMediaDurationKey).toDouble();
        // The value must be finite before it is clamped, since clamping would let NaN through.
        if (!std::isfinite(request.value) || !std::isfinite(duration) || duration <= 0)
            return LYMediaError(2, QStringLiteral("当前媒体已没有有效时长，本次跳转未发送。"));
        if (!remote.has(LYMediaRemoteFunction::SetElapsedTime))
            return LYMediaError(5, QStringLiteral("系统未提供进度跳转接口。"));
        // The limit is the duration just read, not the one the user saw: a request for 300 in a
        // track that now lasts 240 goes to 240.
        remote.setElapsedTime(std::clamp(request.value, 0.0, duration));
        return std::nullopt;
    }
    const std::optional<int> number = LYMediaCommandNumber(request.command);
    // The order matters: the number is dereferenced only once it is known to exist, and the
    // command is sent only when the function is available.
    if (!number || !remote.has(LYMediaRemoteFunction::SendCommand) || !remote.sendCommand(*number))
        return LYMediaError(6, QStringLiteral("系统未接受该媒体控制请求。"));
    return std::nullopt;
}

std::optional<LYError> sendToPlayer(const LYMediaCommandRequest &request, const LYMediaCurrent &current) {
    // Passing false means that sending a command never brings up the permission prompt. A closed
    // gate also gives a nonzero status and ends here.
    if (LYMediaAutomationStatus(request.target, false) != 0)
        return LYMediaError(7, QStringLiteral("播放器自动化权限不可用，本次操作未发送。"));
    const std::optional<QString> script =
        LYMediaCommandScript(request.target, request.command, request.position);
    if (!script || !current() || !LYMediaSessionAllowed())
        return LYMediaError(3, QStringLiteral("不支持该媒体命令。"));
    LYError error;
    // Only whether the script succeeded counts; what it returned is dropped.
    if (!LYMediaScript(*script, &error, current))
        return error;
    return std::nullopt;
}

} // namespace

std::optional<int> LYMediaCommandNumber(const QString &command) {
    if (command == LYMediaPlayPause)
        return LYMediaRemoteCommandTogglePlayPause;
    if (command == LYMediaNext)
        return LYMediaRemoteCommandNextTrack;
    if (command == LYMediaPrevious)
        return LYMediaRemoteCommandPreviousTrack;
    return std::nullopt;
}

std::optional<LYError> LYMediaSendCommand(const LYMediaCommandRequest &request,
                                          const LYMediaCurrent &current) {
    // Tested before the backend is chosen, so an outdated request starts neither a read nor a
    // script.
    if (!current() || !LYMediaSessionAllowed())
        return LYMediaError(LYMediaSessionChangedCode, QStringLiteral("媒体目标已变化，本次操作未发送。"));
    if (request.backend == LYMediaBackendSystem)
        return sendToSystem(request, current);
    if (request.backend == LYMediaBackendAutomation)
        return sendToPlayer(request, current);
    // Reached for a backend name that is neither of the two, including an empty one.
    return LYMediaError(8, QStringLiteral("当前媒体接口不可用。"));
}
