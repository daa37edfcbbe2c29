#pragma once

#include "dockpreview/LYDockTarget.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class LYAXObserver;
class LYEventMonitor;
class LYSerialQueue;
class LYTimer;

// The login session allows watching the Dock: on the console, login done,
// screen unlocked, this process's effective user, secure input off and
// Accessibility trusted. Asked afresh at every use; any thread.
bool LYDSessionReady();
// The point lies on a display and less than 256 points from the Dock's edge
// there (0 bottom, 1 left, 2 right).
bool LYDNearEdge(const QList<QRectF> &screens, qint64 edge, const QPointF &point);
// Any of the mouse buttons 0 to 4 is down, across the session, or a button
// is held on one of the program's own windows. Main thread.
bool LYDButtonsDown();
// The first running application with the Dock's bundle identifier; 0 when none.
qint32 LYDDockProcess();

// Tells its owner, continuously and cheaply, which application icon of the
// Dock is under the pointer. It looks when the Dock reports a change of its
// selection, when the pointer moves near the Dock edge (at most every
// 0.08 s), and on a timer: every 0.1 s near the Dock or while a target is
// held, every 1.0 s elsewhere, and about once a second for a pointer that
// does not move. One probe runs at a time on "local.lanye.dock-observer.ax";
// an answer not back within 180 ms is given up (the owner gets an empty
// report) and dropped when it comes. Every outcome reaches onUpdate on the
// main thread.
//
// Ordering: `generation` stamps probes and reports (start, stop, session
// changes, a closing gate and expiry move it); `requestSerial` numbers probes
// so only the current answer frees the slot; `regionEpoch` replaces answers
// made under an older input authorisation. The fields marked L are guarded
// by one recursive lock, which is held while onUpdate runs, so the owner may
// call targetAtPoint from inside it. Every block, timer and monitor holds the
// observer weakly.
class LYDockObserver {
  public:
    using Update = std::function<void(const std::optional<LYDockTarget> &target, const QPointF &point,
                                      bool buttonsDown)>;

    static constexpr double kExpiry = 0.18;
    static constexpr double kSlowInterval = 1.0;
    static constexpr double kSlowTolerance = 0.2;
    static constexpr double kFastTolerance = 0.015;
    static constexpr double kMoveProbeGap = 0.08;
    static constexpr double kImmediateGap = 1.0 / 60;
    static constexpr double kStillness = 1.0;
    static constexpr double kCacheCap = 0.5;

    LYDockObserver();
    ~LYDockObserver();
    LYDockObserver(const LYDockObserver &) = delete;
    LYDockObserver &operator=(const LYDockObserver &) = delete;

    // The Dock icon under point, if the Dock is really what the user sees
    // there (LYDProbePoint).
    static std::optional<LYDockTarget> probePoint(const QPointF &point, qint32 dockPID,
                                                  const QList<QRectF> &screens, const QRectF &ownRegion,
                                                  bool ownActive, quint32 ownWindow);

    // Set by the owner before start; called on main.
    Update onUpdate;

    // Any thread; they move to the main queue first.
    void start();
    void stop();
    void setSessionAvailable(bool available);

    // Any thread. A copy of the last accepted target while it is at most
    // min(maximumAge, 0.5) s old and the point is still on its icon.
    std::optional<LYDockTarget> targetAtPoint(const QPointF &point, double maximumAge);
    // A probe as soon as the rate allows (at most 60 a second; requests during
    // a probe make one probe after it). Any thread.
    void requestImmediateProbe();
    // Authorises one of the program's own windows (and a region of it) to be
    // probed through. Any thread.
    void setPreviewInputRegion(const QRectF &region, quint32 windowNumber, bool active);
    // The timer's interval near the Dock: 0.08..0.12 s, 0.1 for a non-finite value.
    double pollingInterval() const;
    void setPollingInterval(double interval);
    // After an accepted probe while a Dock process exists.
    bool available() const;

    // Gives up the probe numbered serial of generation token: true when that
    // was the current one, which is then reported as empty. Main thread.
    bool expireRequest(quint64 serial, quint64 token);

    // State, for the tests.
    bool running() const;
    bool fastPolling() const { return fastPolling_; }
    bool inFlight() const;
    bool probeAfterFlight() const;
    bool immediatePending() const;
    bool ownInputActive() const;
    quint32 inputWindow() const;
    quint64 generation() const;
    quint64 requestSerial() const;
    quint64 regionEpoch() const;
    qint32 hoverPID() const { return hoverPID_; }
    bool hasPointerMonitors() const { return globalMonitor_ != nullptr || localMonitor_ != nullptr; }
    // The timer's interval now; 0 without one.
    double timerInterval() const;

  private:
    struct Authorisation {
        QRectF region;
        bool active = false;
        quint32 window = 0;
        quint64 epoch = 0;
    };
    struct Answer {
        std::optional<LYDockTarget> target;
        qint32 dockPID = 0;
        QList<QRectF> screens;
        bool gatePassed = false;
        bool buttons = false;
    };

    bool onMain(std::function<void(LYDockObserver &)> call);
    void tick();
    void rebuildTimer();
    void installPointerMonitors();
    void removePointerMonitors();
    void pointerMoved();
    void installHoverNotifications(qint32 pid);
    void removeHoverNotifications();
    void closeGate();
    void publish(const std::optional<LYDockTarget> &target, const QPointF &point, bool buttons, quint64 token,
                 bool allowClosed);
    void dispatchProbe(quint64 token, quint64 serial, double start, const Authorisation &authorisation);
    void accept(const Answer &answer, quint64 token, quint64 serial, double start, quint64 epoch);
    void scheduleImmediate();
    // The Dock's edge from its preferences: "left" 1, "right" 2, else 0.
    static qint64 dockPreferenceEdge();

    mutable std::recursive_mutex stateLock_;
    // L: guarded by stateLock_.
    bool running_ = false;
    bool sessionAllowed_ = true;
    bool inFlight_ = false;
    bool gateClosed_ = false;
    bool ownInputActive_ = false;
    bool immediatePending_ = false;
    bool probeAfterFlight_ = false;
    bool forceNextProbe_ = false;
    QRectF ownInputRegion_;
    quint32 inputWindow_ = 0;
    quint64 regionEpoch_ = 0;
    quint64 immediateToken_ = 0;
    double lastImmediateProbe_ = 0;
    quint64 generation_ = 0;
    quint64 requestSerial_ = 0;
    double pollingInterval_ = 0.1;
    std::optional<LYDockTarget> cached_;
    std::shared_ptr<LYTimer> timer_;
    bool available_ = false;

    // Main thread.
    std::unique_ptr<LYAXObserver> hoverObserver_;
    qint32 hoverPID_ = 0;
    std::unique_ptr<LYEventMonitor> globalMonitor_, localMonitor_;
    QList<QRectF> trackingScreens_;
    bool fastPolling_ = false;
    bool hasProbePoint_ = false;
    QPointF lastProbePoint_;
    double lastProbeAt_ = 0;
    qint64 dockEdge_ = 0;

    std::unique_ptr<LYSerialQueue> axQueue_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
