/*
 * Simulates a media player and its query service on one SimNowPlaying state under one mutex. No
 * timer runs here: position and track ends are worked out from elapsed time, rate and timestamp
 * when someone looks, and settleLocked() then brings the state up to date. The four get methods go
 * through call(), which copies the state into an answer and sends it off or holds it in waiting_.
 * Commands change the same state through restampLocked(). Methods ending in Locked rely on their
 * caller holding the mutex.
 */
#include "platform/sim/SimMediaRemote.h"

#include "base/Dispatch.h"
#include "base/QLNumber.h"

#include <QDateTime>
#include <algorithm>

namespace {

const QString TitleKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoTitle");
const QString ArtistKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoArtist");
const QString AlbumKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoAlbum");
const QString DurationKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoDuration");
const QString ElapsedKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoElapsedTime");
const QString RateKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoPlaybackRate");
const QString TimestampKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoTimestamp");

QDateTime wallClock(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC);
}

QDateTime wallClockNow() {
    return wallClock(LYWallTime());
}

std::optional<double> numberAt(const QVariantMap &info, const QString &key) {
    const QVariant value = info.value(key);
    return QLNumber(value) ? std::optional(value.toDouble()) : std::nullopt;
}

// The track's clock as the information states it.
struct TrackClock {
    double duration = 0, elapsed = 0, rate = 0, stamped = 0; // stamped: wall-clock seconds
};

// All four values or none: without a full clock the callers have no position or end to work with.
// The timestamp must hold a QDateTime itself; a text that could be converted does not count.
std::optional<TrackClock> clockOf(const QVariantMap &info) {
    const std::optional<double> duration = numberAt(info, DurationKey);
    const std::optional<double> elapsed = numberAt(info, ElapsedKey);
    const std::optional<double> rate = numberAt(info, RateKey);
    const QVariant stamp = info.value(TimestampKey);
    if (!duration || !elapsed || !rate || stamp.metaType() != QMetaType::fromType<QDateTime>())
        return std::nullopt;
    return TrackClock{*duration, *elapsed, *rate, double(stamp.toDateTime().toMSecsSinceEpoch()) / 1000};
}

} // namespace

QVariantMap SimNowPlayingInfo(const QString &title, const QString &artist, const QString &album,
                              double duration, double elapsed, double rate) {
    return {{TitleKey, title},
            {ArtistKey, artist},
            {AlbumKey, album},
            {DurationKey, duration},
            {ElapsedKey, elapsed},
            {RateKey, rate},
            {TimestampKey, wallClockNow()}};
}

QVariantMap SimNowPlayingClient(const QString &bundleIdentifier, const QString &parentBundleIdentifier) {
    QVariantMap client;
    if (!bundleIdentifier.isEmpty())
        client.insert(LYMediaRemoteClientBundleIdentifier, bundleIdentifier);
    if (!parentBundleIdentifier.isEmpty())
        client.insert(LYMediaRemoteClientParentBundleIdentifier, parentBundleIdentifier);
    return client;
}

bool SimMediaRemote::loaded() {
    std::lock_guard lock(mutex_);
    return loaded_;
}

bool SimMediaRemote::has(LYMediaRemoteFunction function) {
    std::lock_guard lock(mutex_);
    return loaded_ && !missing_.contains(function);
}

// Paused, the position is the stated elapsed time; playing, the time since the stamp is added at
// the rate. With elapsed 10, rate 1 and stamp 100, a look at 105 gives 15, or 12 if the track
// lasts 12. A stamp in the future adds nothing, and a duration of 0 or less sets no limit.
std::optional<double> SimMediaRemote::positionLocked() const {
    if (!nowPlaying_.info)
        return std::nullopt;
    const std::optional<TrackClock> clock = clockOf(*nowPlaying_.info);
    if (!clock)
        return std::nullopt;
    double position = clock->elapsed;
    if (nowPlaying_.playing)
        position += clock->rate * std::max(LYWallTime() - clock->stamped, 0.0);
    return clock->duration > 0 ? std::min(position, clock->duration) : position;
}

// The caller makes sure that info is set. Elapsed time, rate and stamp are written together
// because positionLocked() reads them as one clock; the rate becomes 1 or 0 whatever it was
// before.
void SimMediaRemote::restampLocked(double position, bool playing, std::optional<double> at) {
    nowPlaying_.playing = playing;
    nowPlaying_.info->insert(ElapsedKey, position);
    nowPlaying_.info->insert(RateKey, playing ? 1.0 : 0.0);
    nowPlaying_.info->insert(TimestampKey, wallClock(at.value_or(LYWallTime())));
    ++changes_;
}

void SimMediaRemote::settleLocked() {
    // However long since the last look: each track that ended gave way to
    // the next at that moment. Every turn moves on a track or stops, so the
    // walk ends.
    for (std::optional<double> ends = endsAtLocked(); ends && LYWallTime() >= *ends; ends = endsAtLocked()) {
        if (nowPlaying_.track + 1 < nowPlaying_.tracks.size()) {
            nowPlaying_.info = nowPlaying_.tracks.at(++nowPlaying_.track);
            // Stamped with the end of the track before, not with now, or the time since would be
            // lost. With tracks of 10 s, the first started at 100, a look at 125 finds ends at 110
            // and 120 and the third track at 5 s.
            restampLocked(0, true, *ends);
        } else {
            // endsAtLocked() has just used this clock, so it exists. Clearing the playing flag
            // ends the loop.
            restampLocked(clockOf(*nowPlaying_.info)->duration, false);
        }
    }
}

std::optional<double> SimMediaRemote::endsAtLocked() const {
    if (!nowPlaying_.playing || !nowPlaying_.info)
        return std::nullopt;
    const std::optional<TrackClock> clock = clockOf(*nowPlaying_.info);
    if (!clock || clock->duration <= 0 || clock->rate <= 0)
        return std::nullopt;
    // With stamp 1000, duration 200, elapsed 50 and rate 2 the end is 1000 + 150 / 2 = 1075.
    // Elapsed time beyond the duration puts the end at the stamp itself.
    return clock->stamped + std::max(clock->duration - clock->elapsed, 0.0) / clock->rate;
}

// A call to an absent function is dropped uncounted, and its reply does not run. The observer is
// copied and runs between the two locks, so it may replace itself or wait for another thread using
// this service. State and mode are read after it, so what it sets already applies to this answer.
void SimMediaRemote::call(LYMediaRemoteFunction function, const Answering &answering) {
    std::function<void(LYMediaRemoteFunction)> observer;
    {
        std::lock_guard lock(mutex_);
        if (!loaded_ || missing_.contains(function))
            return;
        ++calls_[function];
        observer = callObserver_;
    }
    if (observer)
        observer(function);
    std::function<void()> deliver;
    Mode mode;
    {
        std::lock_guard lock(mutex_);
        settleLocked();
        deliver = answering(nowPlaying_);
        mode = modes_[function];
        if (mode.answer == Answer::Never) {
            waiting_.push_back(std::move(deliver));
            return;
        }
    }
    LYGlobalAfter(mode.answer == Answer::Late ? mode.delay : 0, std::move(deliver));
}

// Capturing reply by reference works because call() runs the outer function at most once and
// before it returns; the inner one then owns the moved reply and a copy of the information. The
// other three get methods work alike.
void SimMediaRemote::getNowPlayingInfo(std::function<void(const std::optional<QVariantMap> &)> reply) {
    call(LYMediaRemoteFunction::GetNowPlayingInfo, [&reply](const SimNowPlaying &now) {
        return [reply = std::move(reply), info = now.info] { reply(info); };
    });
}

void SimMediaRemote::getNowPlayingApplicationPID(std::function<void(qint32)> reply) {
    call(LYMediaRemoteFunction::GetNowPlayingApplicationPID, [&reply](const SimNowPlaying &now) {
        return [reply = std::move(reply), pid = now.pid] { reply(pid); };
    });
}

void SimMediaRemote::getNowPlayingApplicationIsPlaying(std::function<void(bool)> reply) {
    call(LYMediaRemoteFunction::GetNowPlayingApplicationIsPlaying, [&reply](const SimNowPlaying &now) {
        return [reply = std::move(reply), playing = now.playing] { reply(playing); };
    });
}

void SimMediaRemote::getNowPlayingClient(std::function<void(const std::optional<QVariantMap> &)> reply) {
    call(LYMediaRemoteFunction::GetNowPlayingClient, [&reply](const SimNowPlaying &now) {
        return [reply = std::move(reply), client = now.client] { reply(client); };
    });
}

// The command is logged before acceptsCommands_ is asked, so refused ones show in commands() too.
// A command with no branch below is logged and answers true, with no effect of its own.
bool SimMediaRemote::sendCommand(int command) {
    std::lock_guard lock(mutex_);
    if (!loaded_ || missing_.contains(LYMediaRemoteFunction::SendCommand))
        return false;
    commands_.append(command);
    if (!acceptsCommands_)
        return false;
    settleLocked();
    if (command == LYMediaRemoteCommandTogglePlayPause) {
        togglePlayPauseLocked();
    } else if (command == LYMediaRemoteCommandNextTrack) {
        skipLocked(1);
    } else if (command == LYMediaRemoteCommandPreviousTrack) {
        const std::optional<double> position = positionLocked();
        // Strictly more than 3 seconds restarts the track; at exactly 3, or with no known
        // position, it goes to the one before.
        if (position && *position > kRestartAfter)
            restampLocked(0, nowPlaying_.playing);
        else
            skipLocked(-1);
    }
    return true;
}

void SimMediaRemote::togglePlayPauseLocked() {
    const std::optional<double> position = positionLocked();
    if (!position) {
        nowPlaying_.playing = !nowPlaying_.playing;
        ++changes_;
        return;
    }
    const double duration = clockOf(*nowPlaying_.info)->duration;
    const bool ended = duration > 0 && *position >= duration;
    // Pausing at 50 keeps 50, and playing goes on from there; playing when paused at 200 of 200
    // starts from 0.
    restampLocked(nowPlaying_.playing || !ended ? *position : 0, !nowPlaying_.playing);
}

void SimMediaRemote::skipLocked(qsizetype step) {
    const qsizetype count = nowPlaying_.tracks.size();
    if (count == 0)
        return;
    // Adding count keeps the index from going negative, as C++ remainders take the sign of the
    // dividend: with 3 tracks, one back from track 0 gives (-1 + 3) % 3 = 2, and one on from track
    // 2 gives 0.
    nowPlaying_.track = ((nowPlaying_.track + step) % count + count) % count;
    nowPlaying_.info = nowPlaying_.tracks.at(nowPlaying_.track);
    restampLocked(0, nowPlaying_.playing);
}

void SimMediaRemote::setElapsedTime(double seconds) {
    std::lock_guard lock(mutex_);
    if (!loaded_ || missing_.contains(LYMediaRemoteFunction::SetElapsedTime))
        return;
    elapsedTimesSet_.append(seconds);
    // Elapsed time and stamp go together: while playing at rate 1, a seek to 10 at time 130 with
    // the old stamp of 100 would read as 40. A seek with no information is only logged.
    if (nowPlaying_.info) {
        nowPlaying_.info->insert(ElapsedKey, seconds);
        nowPlaying_.info->insert(TimestampKey, wallClockNow());
        ++changes_;
    }
}

std::optional<QString> SimMediaRemote::keyName(const QString &constantName) {
    std::lock_guard lock(mutex_);
    return loaded_ ? std::optional(constantName) : std::nullopt;
}

// changes_ is raised, not cleared, so someone comparing counts sees the reset. The held answers
// are destroyed after the lock is released, because destroying what their callbacks own may run
// other code.
void SimMediaRemote::reset() {
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        nowPlaying_ = {};
        ++changes_;
        loaded_ = true;
        acceptsCommands_ = true;
        missing_.clear();
        modes_.clear();
        calls_.clear();
        dropped.swap(waiting_);
        callObserver_ = nullptr;
        commands_.clear();
        elapsedTimesSet_.clear();
    }
}

void SimMediaRemote::setNowPlaying(const SimNowPlaying &nowPlaying) {
    std::lock_guard lock(mutex_);
    nowPlaying_ = nowPlaying;
    ++changes_;
}

void SimMediaRemote::setAnswer(Answer answer, double delay) {
    for (const auto function :
         {LYMediaRemoteFunction::GetNowPlayingInfo, LYMediaRemoteFunction::GetNowPlayingApplicationPID,
          LYMediaRemoteFunction::GetNowPlayingApplicationIsPlaying,
          LYMediaRemoteFunction::GetNowPlayingClient})
        setAnswer(function, answer, delay);
}

void SimMediaRemote::setAnswer(LYMediaRemoteFunction function, Answer answer, double delay) {
    std::lock_guard lock(mutex_);
    modes_[function] = {answer, delay};
}

// Swapping empties the list under the lock, so each held answer goes out once. The modes stay:
// with Never still set, new calls are held again.
void SimMediaRemote::answerWaitingCalls() {
    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting.swap(waiting_);
    }
    for (auto &deliver : waiting)
        LYGlobalAsync(std::move(deliver));
}

void SimMediaRemote::setLoaded(bool loaded) {
    std::lock_guard lock(mutex_);
    loaded_ = loaded;
}

// Lasts until reset(); setLoaded(true) does not bring the function back.
void SimMediaRemote::removeFunction(LYMediaRemoteFunction function) {
    std::lock_guard lock(mutex_);
    missing_.insert(function);
}

void SimMediaRemote::setAcceptsCommands(bool accepts) {
    std::lock_guard lock(mutex_);
    acceptsCommands_ = accepts;
}

void SimMediaRemote::setCallObserver(std::function<void(LYMediaRemoteFunction)> observer) {
    std::lock_guard lock(mutex_);
    callObserver_ = std::move(observer);
}

SimNowPlaying SimMediaRemote::nowPlaying() {
    std::lock_guard lock(mutex_);
    settleLocked();
    return nowPlaying_;
}

// Does not settle first: a track's end is counted when nowPlaying(), an accepted command or a get
// call next looks. Until then endsAt() may lie in the past.
quint64 SimMediaRemote::changeCount() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

std::optional<double> SimMediaRemote::endsAt() const {
    std::lock_guard lock(mutex_);
    return endsAtLocked();
}

int SimMediaRemote::calls(LYMediaRemoteFunction function) const {
    std::lock_guard lock(mutex_);
    const auto it = calls_.find(function);
    return it == calls_.end() ? 0 : it->second;
}

int SimMediaRemote::callCount() const {
    std::lock_guard lock(mutex_);
    int total = 0;
    for (const auto &[function, count] : calls_)
        total += count;
    return total;
}

int SimMediaRemote::waitingCalls() const {
    std::lock_guard lock(mutex_);
    return int(waiting_.size());
}

QList<int> SimMediaRemote::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

QList<double> SimMediaRemote::elapsedTimesSet() const {
    std::lock_guard lock(mutex_);
    return elapsedTimesSet_;
}
