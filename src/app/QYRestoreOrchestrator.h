#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class LYSerialQueue;
class QYRestoreEngine;
class QYRunLog;
class QYShellAlerts;
struct QYShellState;

// Decides when a saved layout is restored: on the user's request, after the
// display configuration changes, after wake, when the login session returns
// and a few seconds after an application launches. At most one capture or
// restore runs (the shell's busy flag); the restore itself runs on the work
// queue. Delayed passes are disarmed by comparison when they fire, never by
// cancelling: display passes by displayGeneration, launch passes by a UUID
// token per process id. Main thread only, except the engine's restore.
class QYRestoreOrchestrator {
  public:
    static constexpr double kSecondPassDelay = 6;
    static constexpr double kMinimumDelay = 0.3;
    static constexpr double kMaximumDelay = 10;
    static constexpr double kWakeDelay = 2.5;
    static constexpr double kLaunchPassDelays[] = {2, 5, 9};

    struct Hooks {
        // The switching overlays close and the general-settings page is left
        // and disabled while a restore runs.
        std::function<void()> freezeSettings;
        // The layouts page follows the store and the displays (and re-enables
        // the general-settings page).
        std::function<void()> refresh;
        // The Dock preview and the window switcher, not the app bar.
        std::function<void()> cancelPanels;
        // Passed to the Dock preview and the window switcher.
        std::function<void(bool available)> setPanelsSessionAvailable;
    };

    QYRestoreOrchestrator(QYShellState &state, QYRestoreEngine &engine, QYRunLog &log, QYShellAlerts &alerts,
                          LYSerialQueue &workQueue, Hooks hooks);

    // A request; reason "manual", "display" or "app". No profile: the saved
    // layout of the current configuration. pid 0: all applications.
    void restore(const std::optional<QJsonObject> &profile, qint32 pid, const QString &reason);

    // Triggers.
    void appLaunched(qint32 pid);
    void screensChanged();
    void woke();
    void sessionInactive();
    void sessionAvailabilityChanged(bool available);
    void scheduleDisplayRestore(bool wake);
    // The current fingerprint when it requested a restore.
    std::optional<QString> runDisplayRestorePass(qint64 generation, bool force);
    // Replays a deferred display restore (end of a restore or capture, editor closed).
    void resumePendingDisplay();

    bool pendingDisplayRestore() const { return pendingDisplayRestore_; }
    bool pendingWakeRestore() const { return pendingWakeRestore_; }
    qint64 displayGeneration() const { return displayGeneration_; }
    const QString &lastFingerprint() const { return lastFingerprint_; }
    void setLastFingerprint(const QString &fingerprint) { lastFingerprint_ = fingerprint; }
    bool legacyRestoreNotice() const { return legacyRestoreNotice_; }
    const std::map<qint32, QString> &launchTokens() const { return launchTokens_; }

  private:
    void secondPass(qint64 generation, const std::optional<QString> &firstResult);
    void launchPass(qint32 pid, const QString &token, bool last);
    void finish(const QJsonObject &report, qint32 pid, const QString &reason, bool automatic);
    bool editorOpen() const;
    bool setting(const QString &key) const;
    double restoreDelay() const;
    // Runs fn on main after seconds, unless this object is gone by then.
    void after(double seconds, std::function<void()> fn);
    static void call(const std::function<void()> &fn);

    QYShellState &state_;
    QYRestoreEngine &engine_;
    QYRunLog &log_;
    QYShellAlerts &alerts_;
    LYSerialQueue &workQueue_;
    Hooks hooks_;

    bool pendingDisplayRestore_ = false;
    bool pendingWakeRestore_ = false;
    qint64 displayGeneration_ = 0;
    QString lastFingerprint_;
    bool legacyRestoreNotice_ = false;
    std::map<qint32, QString> launchTokens_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
