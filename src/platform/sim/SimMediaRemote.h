#pragma once

#include "platform/MediaRemote.h"

#include <QList>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

// What the simulated system says is playing. Values are raw, as the system
// hands them over, so a test can make any of them malformed.
struct SimNowPlaying {
    std::optional<QVariantMap> info; // keyed by the keys' texts ("kMRMediaRemoteNowPlayingInfoTitle")
    qint32 pid = 0;
    bool playing = false;
    std::optional<QVariantMap> client; // "bundleIdentifier", "parentApplicationBundleIdentifier"
    // The player's tracks, each as its information (SimNowPlayingInfo), and
    // the index of the one playing; next and previous move through them.
    QList<QVariantMap> tracks{};
    qsizetype track = 0;
};

// The information of a track as a player publishes it: its elapsed time
// stamped with the wall clock now, playing at the rate.
QVariantMap SimNowPlayingInfo(const QString &title, const QString &artist, const QString &album,
                              double duration, double elapsed, double rate = 1);
// A client object answering these two properties (an empty text: not answered).
QVariantMap SimNowPlayingClient(const QString &bundleIdentifier, const QString &parentBundleIdentifier = {});

// The simulated now-playing service. Tests say what plays and how the service
// answers each function (at once, late or never), hold answers back and let
// them go, remove functions, and watch the calls and commands. An answer
// carries the state at the time of its call; it owns what it delivers, so it
// may outlive the service. Any thread.
//
// The player keeps time as a player does, on the wall clock from the
// information's elapsed time, timestamp and rate: a pause keeps the position
// played, play goes on from there (from the start once the track has ended),
// at the end of a track the next one plays from its start, and playback
// stops at the end of the last. Information without numeric duration,
// elapsed time and rate, or without a timestamp, is left as given.
// Next and previous move through the player's tracks, from the last to the
// first and back, each new track from its start; previous more than
// kRestartAfter into a track starts that track again.
class SimMediaRemote : public MediaRemote {
  public:
    enum class Answer { Now, Late, Never };
    static constexpr double kRestartAfter = 3; // seconds

    bool loaded() override;
    bool has(LYMediaRemoteFunction function) override;
    void getNowPlayingInfo(std::function<void(const std::optional<QVariantMap> &info)> reply) override;
    void getNowPlayingApplicationPID(std::function<void(qint32 pid)> reply) override;
    void getNowPlayingApplicationIsPlaying(std::function<void(bool playing)> reply) override;
    void getNowPlayingClient(std::function<void(const std::optional<QVariantMap> &client)> reply) override;
    bool sendCommand(int command) override;
    void setElapsedTime(double seconds) override;
    // Every constant is exported while the service is loaded.
    std::optional<QString> keyName(const QString &constantName) override;

    // --- steering ---
    // Back to the start: nothing plays, every function is there and answers at
    // once, no observer, nothing counted; answers held back are dropped.
    void reset();
    void setNowPlaying(const SimNowPlaying &nowPlaying);
    void clearNowPlaying() { setNowPlaying({}); }
    // How every get function answers from now on; Late answers after `delay`.
    void setAnswer(Answer answer, double delay = 0);
    void setAnswer(LYMediaRemoteFunction function, Answer answer, double delay = 0);
    // Delivers every answer held back by Never, now.
    void answerWaitingCalls();
    void setLoaded(bool loaded);
    void removeFunction(LYMediaRemoteFunction function);
    void setAcceptsCommands(bool accepts);
    // Runs on the caller's thread at each get call, before it is answered: the
    // world changing between the calls of one read. Steer only through the
    // methods above from inside.
    void setCallObserver(std::function<void(LYMediaRemoteFunction)> observer);

    // --- observation ---
    // What plays now; a track that played to its end gave way to the next,
    // the last one has stopped.
    SimNowPlaying nowPlaying();
    // Counts the changes of what plays (set, commanded, ended).
    quint64 changeCount() const;
    // The wall-clock time at which the playing track ends; none while
    // nothing plays to a known end.
    std::optional<double> endsAt() const;
    int calls(LYMediaRemoteFunction function) const;
    int callCount() const; // all get functions
    int waitingCalls() const;
    QList<int> commands() const;
    QList<double> elapsedTimesSet() const;

  private:
    struct Mode {
        Answer answer = Answer::Now;
        double delay = 0;
    };

    // Makes the answer of one call from the state at the call.
    using Answering = std::function<std::function<void()>(const SimNowPlaying &)>;
    // Counts the call, lets the observer act, and delivers the answer by the
    // function's mode.
    void call(LYMediaRemoteFunction function, const Answering &answering);
    // Moves on from the tracks that have played to their end. Under the
    // mutex, as the next two.
    void settleLocked();
    std::optional<double> positionLocked() const;
    // Playing from the position, or paused there: the clock starts anew, at
    // the wall-clock time `at` (now when none).
    void restampLocked(double position, bool playing, std::optional<double> at = std::nullopt);
    std::optional<double> endsAtLocked() const;
    void togglePlayPauseLocked();
    // To the track step places on in the list, from its start.
    void skipLocked(qsizetype step);

    mutable std::recursive_mutex mutex_;
    SimNowPlaying nowPlaying_;
    quint64 changes_ = 0;
    bool loaded_ = true;
    bool acceptsCommands_ = true;
    std::set<LYMediaRemoteFunction> missing_;
    std::map<LYMediaRemoteFunction, Mode> modes_;
    std::map<LYMediaRemoteFunction, int> calls_;
    std::vector<std::function<void()>> waiting_;
    std::function<void(LYMediaRemoteFunction)> callObserver_;
    QList<int> commands_;
    QList<double> elapsedTimesSet_;
};
