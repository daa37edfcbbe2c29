#include "platform/sim/SimMediaRemote.h"

#include "base/Dispatch.h"

#include <QDateTime>

namespace {

const QString TitleKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoTitle");
const QString ArtistKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoArtist");
const QString AlbumKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoAlbum");
const QString DurationKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoDuration");
const QString ElapsedKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoElapsedTime");
const QString RateKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoPlaybackRate");
const QString TimestampKey = QStringLiteral("kMRMediaRemoteNowPlayingInfoTimestamp");

QDateTime wallClockNow() {
    return QDateTime::fromMSecsSinceEpoch(qint64(LYWallTime() * 1000), Qt::UTC);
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
        deliver = answering(nowPlaying_);
        mode = modes_[function];
        if (mode.answer == Answer::Never) {
            waiting_.push_back(std::move(deliver));
            return;
        }
    }
    LYGlobalAfter(mode.answer == Answer::Late ? mode.delay : 0, std::move(deliver));
}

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

bool SimMediaRemote::sendCommand(int command) {
    std::lock_guard lock(mutex_);
    if (!loaded_ || missing_.contains(LYMediaRemoteFunction::SendCommand))
        return false;
    commands_.append(command);
    if (!acceptsCommands_)
        return false;
    if (command == LYMediaRemoteCommandTogglePlayPause)
        nowPlaying_.playing = !nowPlaying_.playing;
    return true;
}

void SimMediaRemote::setElapsedTime(double seconds) {
    std::lock_guard lock(mutex_);
    if (!loaded_ || missing_.contains(LYMediaRemoteFunction::SetElapsedTime))
        return;
    elapsedTimesSet_.append(seconds);
    if (nowPlaying_.info) {
        nowPlaying_.info->insert(ElapsedKey, seconds);
        nowPlaying_.info->insert(TimestampKey, wallClockNow());
    }
}

std::optional<QString> SimMediaRemote::keyName(const QString &constantName) {
    std::lock_guard lock(mutex_);
    return loaded_ ? std::optional(constantName) : std::nullopt;
}

void SimMediaRemote::reset() {
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        nowPlaying_ = {};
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

SimNowPlaying SimMediaRemote::nowPlaying() const {
    std::lock_guard lock(mutex_);
    return nowPlaying_;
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
