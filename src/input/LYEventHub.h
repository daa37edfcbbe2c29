#pragma once

#include "input/LYEventHubCallbacks.h"
#include "input/LYEventHubClient.h"
#include "input/LYEventRouter.h"
#include "input/LYEventTapOwner.h"
#include "input/LYHealthLog.h"
#include "input/LYHeldInput.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class LYTimer;

// The program's one event hub: the active session tap and the routes it feeds
// (the app bar, and through the shell's callbacks the window switcher and Dock
// preview keys, the Dock preview pointer and the focus dimmer's clicks), kept
// alive across sleep, screen locks, secure input and disabled taps by a
// one-second health refresh that also pauses and resumes the direct shortcuts.
//
// The tap exists exactly while input is allowed (Accessibility trusted, the
// login session usable) and some route is wanted. Main thread only; the tap
// callback, the timer and the workspace notices all arrive there.
class LYEventHub {
  public:
    static constexpr double HealthInterval = 1.0;
    static constexpr double HealthTolerance = 0.15;
    // A refresh later than this after the previous one means the machine slept
    // or the clock jumped.
    static constexpr double HealthGap = 5.0;

    LYEventHub(LYEventHubCallbacks &callbacks, LYEventHubClient &client, QString healthLogPath);
    ~LYEventHub();
    LYEventHub(const LYEventHub &) = delete;
    LYEventHub &operator=(const LYEventHub &) = delete;

    void start();
    void stop();

    // Workspace notices: the session resigned or the machine will sleep; the
    // session returned or the machine woke. `name` is the notice's name.
    void inactive(const QString &name);
    void active(const QString &name);

    void refreshHealth();
    // Another feature's needs or the overlay owner changed.
    void refreshEventRouting() { refreshHealth(); }
    // The user's repair.
    void recoverShortcuts();
    void setWindowOverlayActive(bool active);
    // One health line; written on a later main turn when asked inside the tap
    // callback.
    void recordHealthEvent(const QString &text);

    // The tap callback's work: answers event to pass it, nullptr to swallow it.
    const InputEvent *handleEvent(const InputEvent *event, quint32 type);
    // Acts once on each change of secure input.
    void reconcileSecureInput(bool on);

    // System reads.
    bool windowAccessGranted() const;
    std::optional<QVariantMap> currentSessionSnapshot() const;
    bool secureInputActive() const;

    // The tap.
    bool eventTapReady() const { return tap_.ready(); }
    bool eventTapExists() const { return tap_.exists(); }
    void ensureEventTap() { tap_.ensure(); }
    void removeTap();
    bool replaceIdleEventTap() { return tap_.replace(); }
    bool keyboardIdleForTapReplacement();

    // State the app switcher and its page read.
    bool started() const { return started_; }
    bool sessionActive() const { return sessionActive_; }
    bool windowOverlayActive() const { return windowOverlayActive_; }
    bool recoveryPending() const { return recoveryPending_; }
    bool refreshTapAfterSecure() const { return refreshTapAfterSecure_; }
    quint64 healthTicks() const { return healthTicks_; }
    quint64 eventCallbackDepth() const { return eventCallbackDepth_; }
    const QString &statusSummary() const { return statusSummary_; }
    const QStringList &diagnosticLines() { return log_.lines(); }
    LYHeldInput &heldInput() { return held_; }
    LYEventHubCallbacks &callbacks() { return callbacks_; }
    LYEventHubClient &client() { return client_; }

  private:
    friend class LYEventRouter;

    struct Routes {
        bool inputAllowed = false;
        bool appBar = false;
        bool window = false;
        bool dockPointer = false;
        bool focus = false;
        bool any() const { return appBar || window || dockPointer || focus; }
    };

    const InputEvent *tapCallback(quint32 type, const InputEvent *event);
    void postRefresh();
    void observeWorkspace();
    void gapRule(double now);
    void readSession();
    Routes wantedRoutes();
    void applyTapRule(const Routes &routes, bool secure);
    void recover();
    QString statusText(bool secure);
    void cancelWindowSwitcher() { LYNotify(callbacks_.cancelWindowSwitcher); }

    LYEventHubCallbacks &callbacks_;
    LYEventHubClient &client_;
    LYEventRouter router_;
    LYEventTapOwner tap_;
    LYHealthLog log_;
    LYHeldInput held_;

    bool started_ = false;
    bool sessionActive_ = true;
    bool windowOverlayActive_ = false;
    bool recoveryPending_ = false;
    bool refreshTapAfterSecure_ = false;
    bool lastSecureInput_ = false;
    bool refreshingHealth_ = false;
    bool healthRefreshAgain_ = false;
    quint64 eventCallbackDepth_ = 0;
    quint64 healthTicks_ = 0;
    double lastHealthCheck_ = 0;
    QString statusSummary_ = QStringLiteral("应用切换尚未启动");
    QString lastHealthState_;
    std::shared_ptr<LYTimer> healthTimer_;
    QList<quint64> observers_;
    // Posted work holds this weakly: it does nothing once the hub is gone.
    std::shared_ptr<LYEventHub *> self_;
};
