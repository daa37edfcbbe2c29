#pragma once

#include "base/LYError.h"
#include "dockpreview/LYMediaSession.h"
#include "dockpreview/MediaSnapshot.h"

#include <QObject>
#include <QSet>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class LYMediaArtworkCache;
class LYSerialQueue;
class LYTimer;

// What the hovered application plays. Started for an application's bundle
// identifier, it reads the system's now-playing session (or, for Music and
// Spotify with the automation permission, the player itself) once a second
// on "local.lanye.dock-media.read", one read at a time, and publishes the
// result as its snapshot, calling onChange. It sends the card's playback
// commands and asks for the automation permission on the same queue.
//
// Everything it reads or sends is bound to the target application, and
// every result is tied to the generation it started in: a stop, a new target
// or a closed media gate voids it. Main thread; the public methods called
// elsewhere re-post themselves to main. Once the backend is destroyed, work
// under way ends without calling anyone.
class LYDockMedia : public QObject {
  public:
    using CommandCompletion = std::function<void(const std::optional<LYError> &error)>;
    using AutomationCompletion = std::function<void(bool granted, const std::optional<LYError> &error)>;

    LYDockMedia();
    ~LYDockMedia() override;

    MediaSnapshot snapshot() const { return snapshot_; }
    // Called on main after every published change.
    std::function<void()> onChange;

    // An empty identifier stops; another target stops first, then starts the
    // one-second refresh timer and reads at once.
    void startForBundleID(const QString &bundleID);
    void stop();
    // Starts one read unless one is under way.
    void refresh();

    // Sends "playPause", "next", "previous" or "seek" (value: the position in
    // seconds) to whatever produced the snapshot. The completion runs exactly
    // once on main: at once for a refusal, else once the read queue sent it.
    void performCommand(const QString &command, double value, CommandCompletion completion);
    // Asks the system for the permission to script Music or Spotify; the user
    // may be asked. The completion runs exactly once on main.
    void requestAutomationForBundleID(const QString &bundleID, AutomationCompletion completion);

    // State, for the card's owner and the tests.
    quint64 generation() const { return *generation_; }
    QString bundleID() const { return bundleID_; }
    bool reading() const { return reading_; }
    bool timerRunning() const { return timer_ != nullptr; }
    int artworkCount() const;

  private:
    // Off main, posts call to main for as long as the backend lives; false on main.
    bool repostedToMain(std::function<void(LYDockMedia &)> call);
    LYMediaCurrent currentFor(quint64 generation) const;
    bool isCurrent(quint64 generation) const { return *generation_ == generation; }
    void publish(quint64 generation, const QString &target, const MediaSnapshot &result);
    void finishRead(quint64 generation);
    void finishCommand(quint64 generation, std::optional<LYError> outcome,
                       const CommandCompletion &completion);
    void finishAutomation(quint64 generation, const QString &bundleID, int status,
                          const AutomationCompletion &completion);
    void changed();

    std::unique_ptr<LYSerialQueue> queue_;
    std::shared_ptr<LYTimer> timer_;
    // Written on main, read by the queue's work.
    std::shared_ptr<std::atomic<quint64>> generation_;
    std::shared_ptr<LYMediaArtworkCache> artworkCache_;
    quint64 readingGeneration_ = 0;
    bool reading_ = false;
    bool commanding_ = false;
    bool requestingAutomation_ = false;
    QString bundleID_;
    MediaSnapshot snapshot_;
};

// The process ids of the running applications with this bundle identifier.
QSet<qint32> LYMediaRunningPIDs(const QString &bundleID);
