/*
 * Reads the system's now-playing information by turning asynchronous service calls into bounded
 * waits. Each call goes through issue, which checks the gate, takes a slot and enters the batch's
 * group; the answer stores its value, frees the slot and leaves the group. LYMediaReadSystem reads
 * the owner, then the information, then the owner again, and builds a snapshot only when both
 * owners agree and match the target. Answers may arrive after the read has given up, so they share
 * ownership of the batch and the slot.
 */
#include "dockpreview/LYMediaSystemRead.h"

#include "base/Dispatch.h"
#include "base/QLNumber.h"
#include "dockpreview/LYMediaArtwork.h"
#include "platform/MediaRemote.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QStringList>
#include <atomic>
#include <cmath>

namespace {

constexpr double LYMediaReadWait = 1.2;
constexpr double LYMediaTimestampHorizon = 864000; // ten days

using Function = LYMediaRemoteFunction;

// One outstanding call's slot, given back exactly once: when the answer runs,
// or when the service drops the answer without running it.
class Slot {
  public:
    static std::shared_ptr<Slot> take() {
        // Null tells the caller that the slots are used up; it is not an error of the service.
        return LYMediaSPISlots().tryTake() ? std::make_shared<Slot>() : nullptr;
    }
    ~Slot() { give(); }
    // The exchange lets only the first caller signal. The destructor calls this again after a
    // normal answer, and a second signal would raise the limit above eight.
    void give() {
        if (!given_.exchange(true))
            LYMediaSPISlots().signal();
    }

  private:
    std::atomic<bool> given_ = false;
};

// What the answers of one batch store, under its lock. A batch the read gave
// up on stays alive for the answers still to come.
struct Batch {
    std::mutex lock;
    LYGroup group;
    std::optional<QVariantMap> info;
    std::optional<qint32> pid;
    std::optional<bool> playing;
    QString owner, parent;
};

// An answer's side of one call: store under the batch's lock, then give the
// slot back and leave the group.
struct Call {
    std::shared_ptr<Batch> batch;
    std::shared_ptr<Slot> slot;

    // If an answer is dropped unrun, only the slot comes back. The group stays entered, so the
    // batch's wait runs to its limit and the read gives nothing.
    template <typename Store> void answer(Store store) const {
        {
            std::lock_guard guard(batch->lock);
            store(*batch);
        }
        // The group is left last: a reader that wakes from the wait then finds the values stored
        // and the batch's slots free for its next calls.
        slot->give();
        batch->group.leave();
    }
};

// Skipped and NoSlot differ for the callers: a skipped call lets the read go on with less, while a
// missing slot can end it.
enum class Issue { Made, Skipped, NoSlot };

bool permitted(const LYMediaCurrent &current) {
    return LYMediaSessionAllowed() && current();
}

// Makes one call through make when its function exists, the gate is open,
// the read is current and a slot is free.
template <typename Make>
Issue issue(Function function, const std::shared_ptr<Batch> &batch, const LYMediaCurrent &current,
            Make make) {
    if (!LYPlatform().mediaRemote().has(function) || !permitted(current))
        return Issue::Skipped;
    std::shared_ptr<Slot> slot = Slot::take();
    if (!slot)
        return Issue::NoSlot;
    // Entering must come before the call, because the answer may run at once and leave the group.
    batch->group.enter();
    make(Call{batch, std::move(slot)});
    return Issue::Made;
}

Issue callPID(const std::shared_ptr<Batch> &batch, const LYMediaCurrent &current) {
    return issue(Function::GetNowPlayingApplicationPID, batch, current, [](const Call &call) {
        LYPlatform().mediaRemote().getNowPlayingApplicationPID(
            [call](qint32 pid) { call.answer([pid](Batch &b) { b.pid = pid; }); });
    });
}

Issue callClient(const std::shared_ptr<Batch> &batch, const LYMediaCurrent &current) {
    return issue(Function::GetNowPlayingClient, batch, current, [&current](const Call &call) {
        // The answer keeps its own copy of current, as it can run after the read that passed the
        // reference has returned.
        LYPlatform().mediaRemote().getNowPlayingClient([call,
                                                        current](const std::optional<QVariantMap> &client) {
            // The gate is asked again on arrival. If it has closed or the read is stale, both
            // names are stored empty, and the group is still left so that the waiter is not held
            // up.
            const bool allowed = permitted(current);
            const QString owner =
                allowed ? LYMediaClientString(client, LYMediaRemoteClientBundleIdentifier) : QString();
            const QString parent =
                allowed ? LYMediaClientString(client, LYMediaRemoteClientParentBundleIdentifier) : QString();
            call.answer([&](Batch &b) {
                b.owner = owner;
                b.parent = parent;
            });
        });
    });
}

bool isDate(const QVariant &value) {
    return value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid();
}

QStringList capabilities(const QVariantMap &info, double duration) {
    MediaRemote &remote = LYPlatform().mediaRemote();
    QStringList list;
    if (remote.has(Function::SendCommand)) {
        list << LYMediaPlayPause;
        // A missing flag counts as skipping allowed; only an explicit true removes both skip
        // commands.
        if (!QLFlag(info.value(LYMediaKey(QStringLiteral("kMRMediaRemoteNowPlayingInfoProhibitsSkip"))))
                 .value_or(false))
            list << LYMediaPrevious << LYMediaNext;
    }
    // Seeking needs a known length and a reported position, so a stream without a duration doesn't
    // offer it.
    if (remote.has(Function::SetElapsedTime) && duration > 0 &&
        LYMediaNumber(info.value(LYMediaKey(QStringLiteral("kMRMediaRemoteNowPlayingInfoElapsedTime")))))
        list << LYMediaSeek;
    return list;
}

MediaSnapshot snapshotOf(const QString &target, const QVariantMap &info,
                         std::optional<bool> answeredPlaying) {
    const auto value = [&info](const char *name) {
        return info.value(LYMediaKey(QString::fromLatin1(name)));
    };
    // A missing or negative duration becomes 0, which stands for unknown in LYMediaElapsed and in
    // capabilities.
    const double duration =
        std::max(LYMediaNumber(value("kMRMediaRemoteNowPlayingInfoDuration")).value_or(0), 0.0);
    const double rawElapsed = LYMediaNumber(value("kMRMediaRemoteNowPlayingInfoElapsedTime")).value_or(0);
    const double rate = LYMediaNumber(value("kMRMediaRemoteNowPlayingInfoPlaybackRate")).value_or(1);
    // The service's own answer wins over the rate. With neither an answer nor a rate, the default
    // rate of 1 makes this true.
    const bool playing = answeredPlaying.value_or(rate > 0);
    MediaSnapshot result{
        {LYMediaAvailableKey, true},
        {LYMediaBundleIDKey, target},
        {LYMediaTitleKey, LYMediaString(value("kMRMediaRemoteNowPlayingInfoTitle"))},
        {LYMediaArtistKey, LYMediaString(value("kMRMediaRemoteNowPlayingInfoArtist"))},
        {LYMediaAlbumKey, LYMediaString(value("kMRMediaRemoteNowPlayingInfoAlbum"))},
        {LYMediaDurationKey, duration},
        {LYMediaElapsedKey,
         LYMediaElapsed(playing, value("kMRMediaRemoteNowPlayingInfoTimestamp"), rawElapsed, duration, rate)},
        {LYMediaPlayingKey, playing},
        {LYMediaCapabilitiesKey, capabilities(info, duration)},
        {LYMediaBackendKey, LYMediaBackendSystem}};
    if (const auto artwork = LYMediaDecodeArtwork(value("kMRMediaRemoteNowPlayingInfoArtworkData")))
        result.insert(LYMediaArtworkKey, *artwork);
    return result;
}

} // namespace

LYSemaphore &LYMediaSPISlots() {
    // A function-local static is created once, on first use, even when several threads arrive
    // together.
    static LYSemaphore spiSlots(8);
    return spiSlots;
}

QString LYMediaKey(const QString &constantName) {
    return LYPlatform().mediaRemote().keyName(constantName).value_or(constantName);
}

QString LYMediaString(const QVariant &value) {
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

std::optional<double> LYMediaNumber(const QVariant &value) {
    return QLNumber(value) ? std::optional(value.toDouble()) : std::nullopt;
}

QString LYMediaClientString(const std::optional<QVariantMap> &client, const QString &property) {
    return client ? LYMediaString(client->value(property)) : QString();
}

// With a raw position of 30, a rate of 1.5 and a timestamp 10 seconds old, t is -10 and the result
// is 45; a duration of 40 would cut it to 40.
double LYMediaElapsed(bool playing, const QVariant &timestamp, double elapsed, double duration, double rate) {
    double base = std::isfinite(elapsed) ? std::max(elapsed, 0.0) : 0;
    if (playing && std::isfinite(rate) && rate > 0 && isDate(timestamp)) {
        const double t = double(timestamp.toDateTime().toMSecsSinceEpoch()) / 1000 - LYWallTime();
        // A timestamp in the future or beyond the horizon is ignored, and the raw position is used
        // as it is.
        if (std::isfinite(t) && t < 0 && t > -LYMediaTimestampHorizon)
            base += rate * -t;
    }
    // A duration of 0 sets no limit, otherwise media of unknown length would stay at position 0.
    if (std::isfinite(duration) && duration > 0)
        return std::min(base, duration);
    return base;
}

std::optional<MediaOwnerRecord> LYMediaReadOwner(const LYMediaCurrent &current) {
    MediaRemote &remote = LYPlatform().mediaRemote();
    const bool hasPID = remote.has(Function::GetNowPlayingApplicationPID);
    if (!hasPID && !remote.has(Function::GetNowPlayingClient))
        return std::nullopt;
    auto batch = std::make_shared<Batch>();
    // A missing slot for the first call ends the read.
    if (callPID(batch, current) == Issue::NoSlot)
        return std::nullopt;
    // When the process id function exists, the read goes on without the client, and the record's
    // two names stay empty.
    if (callClient(batch, current) == Issue::NoSlot && !hasPID)
        return std::nullopt;
    // On a time-out the local batch pointer goes away, but outstanding answers hold their own and
    // can still store into it.
    if (!batch->group.wait(LYMediaReadWait) || !permitted(current))
        return std::nullopt;
    std::lock_guard guard(batch->lock);
    return MediaOwnerRecord{batch->pid, batch->owner, batch->parent};
}

// Up to three waits follow one another, so a read can block its thread for about 3.6 seconds.
std::optional<MediaSnapshot> LYMediaReadSystem(const QString &target, const QSet<qint32> &targetPIDs,
                                               const LYMediaCurrent &current) {
    MediaRemote &remote = LYPlatform().mediaRemote();
    if (!permitted(current) || !remote.loaded() || !remote.has(Function::GetNowPlayingInfo))
        return std::nullopt;
    // The owner is checked before the information is requested, so nothing is read about an
    // application other than the target.
    const std::optional<MediaOwnerRecord> first = LYMediaReadOwner(current);
    if (!first || !LYMediaOwnerMatches(target, *first, targetPIDs))
        return std::nullopt;

    auto batch = std::make_shared<Batch>();
    const Issue info = issue(Function::GetNowPlayingInfo, batch, current, [&current](const Call &call) {
        LYPlatform().mediaRemote().getNowPlayingInfo([call, current](const std::optional<QVariantMap> &info) {
            // When the gate has closed or the read is stale, the information is not stored, and
            // the missing value ends the read below.
            const bool keep = info && permitted(current);
            call.answer([&](Batch &b) {
                if (keep)
                    b.info = info;
            });
        });
    });
    // Of this batch, only the information is required. Without an answer on playing, snapshotOf
    // falls back to the rate.
    if (info == Issue::NoSlot)
        return std::nullopt;
    callPID(batch, current);
    issue(Function::GetNowPlayingApplicationIsPlaying, batch, current, [](const Call &call) {
        LYPlatform().mediaRemote().getNowPlayingApplicationIsPlaying(
            [call](bool playing) { call.answer([playing](Batch &b) { b.playing = playing; }); });
    });
    callClient(batch, current);
    if (!batch->group.wait(LYMediaReadWait) || !permitted(current))
        return std::nullopt;

    std::optional<QVariantMap> readInfo;
    std::optional<bool> playing;
    {
        // The values are copied out so that the lock is free before the second owner read, which
        // can wait again.
        std::lock_guard guard(batch->lock);
        readInfo = batch->info;
        playing = batch->playing;
    }
    if (!readInfo)
        return std::nullopt;
    // Playback may have passed to another application while the information was on its way.
    // Comparing both owners keeps that application's title from being shown under the target's id.
    const std::optional<MediaOwnerRecord> second = LYMediaReadOwner(current);
    if (!second || !LYMediaSameOwner(*first, *second) || !LYMediaOwnerMatches(target, *second, targetPIDs))
        return std::nullopt;
    if (LYMediaString(readInfo->value(LYMediaKey(QStringLiteral("kMRMediaRemoteNowPlayingInfoTitle"))))
            .isEmpty())
        return std::nullopt;
    return snapshotOf(target, *readInfo, playing);
}
