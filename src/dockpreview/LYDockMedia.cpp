/*
 * Polls the media state of one target application and relays playback commands and permission
 * requests. Main-thread methods take copies of the state they need, hand the slow work to one
 * queue and receive the outcome back on main, where it is checked again before use. The shared
 * generation counter ties these steps together: `stop` raises it, so work begun earlier finds
 * itself void both on the queue and on return. Separate flags for reading, commanding and asking
 * allow one of each at a time, and each is cleared only when its own work comes back, not by
 * `stop`.
 */
#include "dockpreview/LYDockMedia.h"

#include "base/Dispatch.h"
#include "dockpreview/LYMediaArtwork.h"
#include "dockpreview/LYMediaArtworkCache.h"
#include "dockpreview/LYMediaAutomation.h"
#include "dockpreview/LYMediaCommand.h"
#include "dockpreview/LYMediaError.h"
#include "dockpreview/LYMediaSystemRead.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <cmath>

namespace {

const QString LYMediaQueueLabel = QStringLiteral("local.lanye.dock-media.read");
constexpr double LYMediaRefreshInterval = 1;

// One read on the queue. Nothing when it was void before it began; else the
// snapshot to publish, the empty one for the target when nothing was found.
std::optional<MediaSnapshot> readMedia(const QString &target, const QSet<qint32> &pids,
                                       const LYMediaCurrent &current, LYMediaArtworkCache &cache) {
    // Nothing, as opposed to an empty snapshot, tells `refresh` to end the read without replacing
    // what is shown.
    if (!current() || !LYMediaSessionAllowed())
        return std::nullopt;
    std::optional<MediaSnapshot> result = LYMediaReadSystem(target, pids, current);
    // The player's own answer, only when the system gave nothing, the player
    // runs (it is never launched) and it may be scripted without asking.
    if (!result && current() && LYMediaSessionAllowed() && LYMediaIsPlayer(target) && !pids.isEmpty())
        result = LYMediaAutomationStatus(target, false) == 0 ? LYMediaReadPlayer(target, current)
                                                             : LYMediaEmpty(target);
    // Artwork is looked up only for a snapshot marked available, and only while the read still
    // counts.
    if (result && current() && LYMediaSessionAllowed() && result->value(LYMediaAvailableKey).toBool())
        LYMediaCompleteArtwork(*result, target, current, cache);
    // A read that found nothing still yields the target's empty snapshot, so that the display
    // drops media that has ended.
    MediaSnapshot published = result.value_or(LYMediaEmpty(target));
    // Removed only here, after the artwork step has had the full result; the published snapshot
    // does not carry the address.
    published.remove(LYMediaArtworkURLKey);
    return published;
}

// A missing key gives an empty list, so a snapshot without capabilities refuses each command.
QStringList capabilitiesOf(const MediaSnapshot &snapshot) {
    return snapshot.value(LYMediaCapabilitiesKey).toStringList();
}

} // namespace

// An application may run in several instances, hence a set. An empty set means that it is not
// running, which keeps `readMedia` from scripting it.
QSet<qint32> LYMediaRunningPIDs(const QString &bundleID) {
    QSet<qint32> pids;
    for (const LYRunningApplication &app : LYPlatform().workspace().runningApplications())
        if (!app.terminated && app.bundleIdentifier == bundleID)
            pids.insert(app.pid);
    return pids;
}

// The counter and the artwork cache are shared pointers because work on the queue holds its own
// references to them and may outlive a change of target.
LYDockMedia::LYDockMedia()
    : queue_(std::make_unique<LYSerialQueue>(LYMediaQueueLabel)),
      generation_(std::make_shared<std::atomic<quint64>>(0)),
      artworkCache_(std::make_shared<LYMediaArtworkCache>()), snapshot_(LYMediaEmpty()) {}

LYDockMedia::~LYDockMedia() {
    if (timer_)
        timer_->invalidate();
}

int LYDockMedia::artworkCount() const {
    return artworkCache_->count();
}

// The test captures the counter itself and not this object, so the queue can call it without
// touching main-thread state. Captured at generation 4, it turns false as soon as `stop` makes the
// counter 5.
LYMediaCurrent LYDockMedia::currentFor(quint64 generation) const {
    return [counter = generation_, generation] { return counter->load() == generation; };
}

// True means that the call was handed over and the caller must return at once. The pointer is
// tested when the posted call runs, so a call for a destroyed object is dropped.
bool LYDockMedia::repostedToMain(std::function<void(LYDockMedia &)> call) {
    if (LYIsMainThread())
        return false;
    LYMainAsync([self = QPointer(this), call = std::move(call)] {
        if (self)
            call(*self);
    });
    return true;
}

void LYDockMedia::changed() {
    if (onChange)
        onChange();
}

// Starting the same target again keeps its snapshot and timer and merely asks for another read.
void LYDockMedia::startForBundleID(const QString &bundleID) {
    if (repostedToMain([bundleID](LYDockMedia &self) { self.startForBundleID(bundleID); }))
        return;
    if (bundleID.isEmpty()) {
        stop();
        return;
    }
    // `stop` has to come first: it voids the old target's work and also empties `bundleID_` and
    // `snapshot_`, which would wipe the new values if they were set before it.
    if (bundleID != bundleID_) {
        stop();
        bundleID_ = bundleID;
        snapshot_ = LYMediaEmpty(bundleID);
    }
    if (!timer_)
        timer_ = LYTimer::scheduled(LYMediaRefreshInterval, true, [self = QPointer(this)] {
            if (self)
                self->refresh();
        });
    // If the old target's read is still under way this returns without reading, and `finishRead`
    // starts the new target's read later.
    refresh();
}

void LYDockMedia::stop() {
    if (repostedToMain([](LYDockMedia &self) { self.stop(); }))
        return;
    // A read under way keeps `reading_`: its end clears it (finishRead).
    ++*generation_;
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    bundleID_.clear();
    snapshot_ = LYMediaEmpty();
    artworkCache_->clear();
    // Reported last, so that the callback sees the cleared state.
    changed();
}

void LYDockMedia::refresh() {
    if (repostedToMain([](LYDockMedia &self) { self.refresh(); }))
        return;
    if (bundleID_.isEmpty())
        return;
    // A closed gate empties the snapshot but keeps the target and the timer, so a later tick
    // resumes reading once the gate opens.
    if (!LYMediaSessionAllowed()) {
        snapshot_ = LYMediaEmpty(bundleID_);
        changed();
        return;
    }
    if (reading_)
        return;
    reading_ = true;
    // The generation is kept twice: in the closure to judge the result, and in
    // `readingGeneration_` so that `finishRead` knows which read holds the flag.
    const quint64 generation = readingGeneration_ = *generation_;
    // Target and process ids are taken on main now; the queue works on these copies even if the
    // target changes meanwhile.
    queue_->async([self = QPointer(this), target = bundleID_, pids = LYMediaRunningPIDs(bundleID_),
                   generation, current = currentFor(generation), cache = artworkCache_] {
        const std::optional<MediaSnapshot> result = readMedia(target, pids, current, *cache);
        LYMainAsync([self, generation, target, result] {
            if (!self)
                return;
            if (result)
                self->publish(generation, target, *result);
            else
                self->finishRead(generation);
        });
    });
}

// The read is ended before its result is judged, since a void read must free the slot too.
// Example: a read starts at generation 3, `stop` makes it 4 and a new target is set. On return
// `finishRead(3)` clears the flag and starts the new read, then the old result is dropped here.
void LYDockMedia::publish(quint64 generation, const QString &target, const MediaSnapshot &result) {
    finishRead(generation);
    if (!isCurrent(generation))
        return;
    if (target.isEmpty() || target != bundleID_ || !LYMediaSessionAllowed()) {
        refresh(); // reports the closed gate, or reads anew
        return;
    }
    // Cached only after the generation check, so this step does not put an old target's cover into
    // the cache that `stop` emptied.
    const QVariant artwork = result.value(LYMediaArtworkKey);
    if (artwork.typeId() == QMetaType::QImage)
        artworkCache_->insert(LYMediaArtworkCacheKey(target, result), artwork.value<QImage>());
    snapshot_ = result;
    changed();
}

// A target that changed while an old read was under way is read as soon as
// that read ends.
void LYDockMedia::finishRead(quint64 generation) {
    // Only the read started last may clear the flag.
    if (generation != readingGeneration_)
        return;
    reading_ = false;
    if (!isCurrent(generation) && !bundleID_.isEmpty())
        refresh();
}

// The checks run from the general to the particular, and each refusal completes at once without
// setting `commanding_`. Only a request that passed them all goes to the queue.
void LYDockMedia::performCommand(const QString &command, double value, CommandCompletion completion) {
    if (repostedToMain([command, value, completion](LYDockMedia &self) {
            self.performCommand(command, value, completion);
        }))
        return;
    if (commanding_)
        return completion(LYMediaError(10, QStringLiteral("上一项媒体操作仍在处理中。")));
    if (!LYMediaSessionAllowed())
        return completion(LYMediaError(LYMediaSessionChangedCode,
                                       QStringLiteral("会话锁定或安全输入期间不发送媒体命令。")));
    // The snapshot must be available, belong to the present target and list the command; what an
    // earlier target could do does not count.
    if (!snapshot_.value(LYMediaAvailableKey).toBool() || snapshot_.value(LYMediaBundleIDKey) != bundleID_ ||
        !capabilitiesOf(snapshot_).contains(command))
        return completion(LYMediaError(1, QStringLiteral("当前播放器没有提供该操作能力。")));
    double position = 0;
    // A seek needs a finite value and a positive finite duration, then is held within the media:
    // with a duration of 180, a value of 200 becomes 180 and -5 becomes 0. For other commands the
    // position stays 0.
    if (command == LYMediaSeek) {
        const double duration = snapshot_.value(LYMediaDurationKey).toDouble();
        if (!std::isfinite(value) || !std::isfinite(duration) || duration <= 0)
            return completion(LYMediaError(2, QStringLiteral("只有提供有效时长的媒体才支持进度跳转。")));
        position = std::clamp(value, 0.0, duration);
    } else if (!LYMediaCommandNumber(command)) {
        return completion(LYMediaError(3, QStringLiteral("不支持该媒体命令。")));
    }
    // The request carries everything by value, including the backend that produced the snapshot,
    // so that the queue needs nothing from this object.
    const LYMediaCommandRequest request{snapshot_.value(LYMediaBackendKey).toString(),
                                        bundleID_,
                                        LYMediaRunningPIDs(bundleID_),
                                        command,
                                        value,
                                        position};
    commanding_ = true;
    const quint64 generation = *generation_;
    queue_->async([self = QPointer(this), request, generation, current = currentFor(generation), completion] {
        const std::optional<LYError> outcome = LYMediaSendCommand(request, current);
        LYMainAsync([self, generation, outcome, completion] {
            if (self)
                self->finishCommand(generation, outcome, completion);
        });
    });
}

// The flag is cleared before the completion runs, so the completion may itself send the next
// command. An outcome from an older generation or behind a closed gate is replaced by the session
// error, even if the command was sent.
void LYDockMedia::finishCommand(quint64 generation, std::optional<LYError> outcome,
                                const CommandCompletion &completion) {
    commanding_ = false;
    const bool current = isCurrent(generation) && LYMediaSessionAllowed();
    if (!current)
        outcome = LYMediaError(LYMediaSessionChangedCode, QStringLiteral("媒体会话已变化，操作结果已忽略。"));
    completion(outcome);
    // The card shows the command's effect without waiting for the next tick.
    if (isCurrent(generation))
        refresh();
}

void LYDockMedia::requestAutomationForBundleID(const QString &bundleID, AutomationCompletion completion) {
    if (repostedToMain([bundleID, completion](LYDockMedia &self) {
            self.requestAutomationForBundleID(bundleID, completion);
        }))
        return;
    if (requestingAutomation_)
        return completion(false, LYMediaError(11, QStringLiteral("播放器授权仍在处理中。")));
    if (!LYMediaSessionAllowed())
        return completion(false,
                          LYMediaError(LYMediaSessionChangedCode,
                                       QStringLiteral("请在当前用户会话解锁且未处于安全输入时申请授权。")));
    if (!LYMediaIsPlayer(bundleID))
        return completion(false, LYMediaError(9, QStringLiteral("可选自动化后备仅支持 Music 和 Spotify。")));
    requestingAutomation_ = true;
    // Taken before queueing, so a `stop` while the user is still deciding voids the answer.
    const quint64 generation = *generation_;
    queue_->async(
        [self = QPointer(this), bundleID, generation, current = currentFor(generation), completion] {
            // Asking may show the system's prompt: the queue waits for the user.
            const std::optional<int> status = current() && LYMediaSessionAllowed()
                                                  ? std::optional(LYMediaAutomationStatus(bundleID, true))
                                                  : std::nullopt;
            LYMainAsync([self, generation, bundleID, status, completion] {
                if (!self)
                    return;
                if (status) {
                    self->finishAutomation(generation, bundleID, *status, completion);
                    return;
                }
                // No status means that the session changed before the system was asked; the flag
                // must be released here because `finishAutomation` is not reached.
                self->requestingAutomation_ = false;
                completion(false, LYMediaError(LYMediaSessionChangedCode,
                                               QStringLiteral("授权前会话已变化，本次未申请。")));
            });
        });
}

void LYDockMedia::finishAutomation(quint64 generation, const QString &bundleID, int status,
                                   const AutomationCompletion &completion) {
    requestingAutomation_ = false;
    if (!isCurrent(generation) || !LYMediaSessionAllowed()) {
        completion(false, LYMediaError(LYMediaSessionChangedCode,
                                       QStringLiteral("媒体会话已变化，授权结果未用于当前预览。")));
        return;
    }
    // Status 0 is the grant; another value is passed on as the error's code.
    if (status == 0)
        completion(true, std::nullopt);
    else
        completion(false, LYMediaError(status, QStringLiteral("尚未获得该播放器的自动化权限。")));
    // The permission may have been asked for an application other than the target. If it is the
    // target, a new read follows at once, whether or not access was granted.
    if (bundleID_ == bundleID)
        refresh();
}
