#pragma once

#include "platform/Automation.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <map>
#include <mutex>

class SimDesktop;

// A track of a simulated player.
struct SimPlayerTrack {
    QString name, artist, album;
    double duration = 0; // as the player reports it: seconds for Music, milliseconds for Spotify
    QByteArray artwork;  // Music: the cover's raw data; empty for none
    QString artworkURL;  // Spotify: the cover's address; empty for none
};

enum class SimPlayerState { Stopped, Playing, Paused };

// Apple events of the simulated desktop, with two scriptable players: Music
// ("com.apple.Music") and Spotify ("com.spotify.client"). A player runs while
// an application with its bundle identifier runs on the desktop. The players
// understand only the exact scripts the program sends them (reading the
// current track, its cover from Music, play/pause, next, previous and seek);
// any other text fails to compile (-2741), so a changed character shows. Each
// application has a permission status, "not determined" (-1744) until a test
// says otherwise or the user answers the prompt. Any thread.
class SimAutomation : public Automation {
  public:
    static const QString Music;
    static const QString Spotify;

    explicit SimAutomation(SimDesktop &desktop);

    LYScriptResult runAppleScript(const QString &source) override;
    int permissionStatus(const QString &bundleID, bool askUser) override;

    // --- steering ---
    // The player's tracks; the first becomes current, at position 0, stopped.
    void setPlaylist(const QString &player, const QList<SimPlayerTrack> &tracks);
    void setPlayerState(const QString &player, SimPlayerState state);
    void setPosition(const QString &player, double seconds);
    void setPermission(const QString &bundleID, int status);
    // What the user answers when the system asks (default: refuse).
    void setPromptAnswer(bool grant);
    // Runs on the caller's thread as each script starts: the world changing
    // while a script runs.
    void setScriptObserver(std::function<void(const QString &source)> observer);

    // --- observation ---
    SimPlayerState playerState(const QString &player) const;
    double position(const QString &player) const;
    int trackIndex(const QString &player) const;
    QStringList scripts() const; // every source run, in order
    int promptCount() const;

  private:
    struct Player {
        QList<SimPlayerTrack> tracks;
        int current = 0;
        SimPlayerState state = SimPlayerState::Stopped;
        double position = 0; // seconds
    };

    bool running(const QString &bundleID) const;
    QString applicationName(const QString &bundleID) const;
    int statusLocked(const QString &bundleID) const;
    LYScriptResult notPermitted(const QString &bundleID) const;
    // Each answers nullopt when the source is not its script.
    std::optional<LYScriptResult> readTrack(const QString &source, const QString &bundleID);
    std::optional<LYScriptResult> readCover(const QString &source);
    std::optional<LYScriptResult> command(const QString &source, const QString &bundleID);
    LYScriptResult seek(const QString &bundleID, double position);

    SimDesktop &desktop_;
    mutable std::recursive_mutex mutex_;
    std::map<QString, Player> players_;
    std::map<QString, int> permissions_;
    bool promptAnswer_ = false;
    int prompts_ = 0;
    QStringList scripts_;
    std::function<void(const QString &)> scriptObserver_;
};
