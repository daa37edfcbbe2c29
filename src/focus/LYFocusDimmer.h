#pragma once

#include "base/Dispatch.h"
#include "base/LYNotificationCenter.h"
#include "focus/FDContextLeads.h"
#include "focus/FDDesktopScreens.h"
#include "focus/FDMaintenance.h"
#include "focus/FDMissionControl.h"
#include "focus/FDPointerHit.h"
#include "focus/FDPointerProbes.h"
#include "focus/FDRenderer.h"
#include "focus/FDSessionLatches.h"
#include "focus/FDSettingsPage.h"
#include "focus/FDSnapshot.h"
#include "focus/LYFocusEvents.h"
#include "focus/LYFocusSpaces.h"
#include "focus/LYFocusStore.h"
#include "platform/EventMonitor.h"

#include <QPointF>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FDPanelRenderer;
struct LYRunningApplication;

// The focus dimmer's controller. It follows every event that can move the
// focus (an application activated, a Space or the displays changed, an
// application hidden, a window moved by the quick layout, the switcher's
// overlay and its previewed window) and ticks: a main-thread decision that
// pauses, withdraws, waits, or starts one snapshot read on the serial queue
// "local.lanye.focus-read". The result comes back to the main queue and is
// applied only while `generation` is unchanged: it becomes a plan per
// display and Space, which the renderer shows. One repeating timer keeps the
// picture current between events, fast while anything moves and slow while
// it is steady or paused.
//
// Times of the activation deadlines and of the unreadable-focus grace are
// kept on the uptime like every other time here, so a step of the wall clock
// neither stalls reads nor starts a re-tick loop.
//
// Main thread, except the snapshot read. Nothing runs after stop() or once
// the controller is gone.
//
// One class in five files: LYFocusDimmer.cpp (lifecycle, events, the tick
// and the result), LYFocusDimmerActivation.cpp (announced activations and
// moved program windows), LYFocusDimmerPointer.cpp (presses),
// LYFocusDimmerPauses.cpp (session, sleep, Mission Control) and
// LYFocusDimmerUpkeep.cpp (cadence, refreshes, the performance report).
class LYFocusDimmer {
  public:
    static inline const QString kReadQueueLabel = QStringLiteral("local.lanye.focus-read");
    // Only the hit test of a press: a slow application behind the focus read
    // never delays the decision between desktop and window.
    static inline const QString kPointerQueueLabel = QStringLiteral("local.lanye.focus-pointer");

    // The settings at the data folder's "focus.json", or at dataURL; the
    // panels are the renderer's (the dim panels when none is given).
    LYFocusDimmer();
    explicit LYFocusDimmer(const QString &dataURL, std::unique_ptr<FDRenderer> renderer = nullptr);
    // Stops without telling anyone.
    ~LYFocusDimmer();
    LYFocusDimmer(const LYFocusDimmer &) = delete;
    LYFocusDimmer &operator=(const LYFocusDimmer &) = delete;

    // Set by the shell; an empty one is absent.
    // Every changed status text.
    std::function<void(const QString &text)> onDiagnostic;
    // After a settings or status change.
    std::function<void()> onChange;
    // The dimmer lost the session and hid its panels: the shell closes the
    // switching overlays.
    std::function<void()> onPresentationSuspended;

    // Observers and the timer; a second start does nothing. stop() is safe
    // in any state and start() may follow it.
    void start();
    void stop();
    bool started() const { return started_; }

    LYFocusStore &store() { return store_; }
    // The settings page for the workspace window, built on the first call.
    QWidget *embeddedViewForWindow(QWidget *host) { return page_.embeddedViewForWindow(host); }
    FDSettingsPage &page() { return page_; }
    bool isEnabled() const { return store_.isEnabled(); }
    void toggleEnabled() { store_.toggle(); }
    // Asleep, the session not usable, or Mission Control showing: the Dock
    // preview may not present.
    bool isPresentationSuspended() const {
        return latches_.sleeping || !sessionAvailable_ || missionControlShowing_;
    }

    // The overlay hold: while the window switcher or the Dock preview shows
    // its overlay the picture stays as it is, unless a window is previewed,
    // which then is the focus. A preview outside the hold is ignored.
    void setWindowSwitcherActive(bool active);
    void setWindowSwitcherPreviewWindow(quint32 windowNumber, qint32 processID);
    // The quick layout moved or resized a window: re-read with a fresh focus cache.
    void windowGeometryDidChange();
    // The window-server events saw a change; a surface change asks Mission
    // Control again, a semantic one outdates reads in flight. Bursts become
    // one refresh.
    void windowServerChanged(bool surface, bool semantic);

    // A left-button press (window-server coordinates) with its event
    // timestamp, from the event tap or the dimmer's own monitors: the same
    // physical press arriving twice is probed once. Any thread.
    void observePointerDown(QPointF location, quint64 timestamp);
    // The prediction of a press, inside the event tap's callback: the window
    // it would activate, from the pointer stack in memory alone, gets the
    // activation pre-fade before the system reports the activation. Nothing
    // off the main thread or with a stale stack.
    void preparePointerDown(QPointF location);
    // A left-button press seen by the dimmer's own monitors: prepared and
    // observed like one from the tap; other events change nothing.
    void observePointerEvent(const InputEvent &event);
    // A desktop-or-window probe at a location.
    void observePointerPoint(QPointF location);
    // Applies the hit of a probe; only the newest press of the current
    // pointer epoch counts. True when applied.
    bool applyPointerKind(FDPointerKind kind, const QString &screenID, quint64 epoch, quint64 serial);
    // Contexts whose desktop was clicked.
    const QSet<QString> &desktopScreens() const { return desktopScreens_; }
    quint64 pointerSerial() const { return probes_.serial(); }

    // The session's own notices: the screen locked or unlocked; will-sleep
    // or the session resigning the console; wake or the session back.
    void screenLockChanged(bool locked);
    void pauseForSystem(bool sleep);
    void resumeForSystem();

    // Rewrites the performance report named by the information list, at
    // most every 5 s; called on every tick.
    void writePerformanceCounters();
    // Another process of this user asks for the report now; honoured at
    // most twice a second, so requests cannot keep the disk busy.
    void performanceSnapshotRequested();

    const QString &statusSummary() const { return statusSummary_; }
    quint64 generation() const { return generation_; }
    quint64 pointerEpoch() const { return probes_.epoch(); }
    bool sessionAvailable() const { return sessionAvailable_; }
    bool sleeping() const { return latches_.sleeping; }
    bool missionControlShowing() const { return missionControlShowing_; }
    quint64 missionControlReads() const { return missionControl_.reads(); }
    // The window-server event source; null while stopped.
    LYFocusEvents *windowEvents() const { return windowEvents_.get(); }
    bool inFlight() const { return inFlight_; }
    FDRenderer &renderer() { return *renderer_; }
    const FDMaintenance &maintenance() const { return maintenance_; }
    const FDContextLeads &contextLeads() const { return leads_; }
    const std::shared_ptr<FDFocusCache> &focusCache() const { return focusCache_; }
    const std::shared_ptr<FDGroupCache> &windowGroupCache() const { return windowGroupCache_; }
    const std::shared_ptr<FDOwnerStates> &windowOwnerStates() const { return windowOwnerStates_; }
    double steadyPlanStartedAt() const { return steadyPlanStartedAt_; }
    // Timer ticks, reads started, and timer ticks that skipped the read.
    quint64 periodicTicks() const { return periodicTicks_; }
    quint64 fullSnapshots() const { return fullSnapshots_; }
    quint64 deferredSnapshots() const { return deferredSnapshots_; }

  private:
    struct Target;

    static qint32 ownProcess();
    // The current session is on the console, unlocked and this user's.
    static bool sessionReady();

    std::unique_ptr<FDRenderer> makePanelRenderer();
    void scheduleRetry();
    void tick(bool allowingIdleDeferral = false);
    // Tick steps from the pause reasons to the launch of a read.
    void decide(bool allowingIdleDeferral, double now, bool buttonDown);
    std::optional<Target> target();
    void launch(const Target &target, double now);
    void apply(const FDSnapshotResult &result);
    bool acceptsResultGeneration(quint64 generation, quint32 preview, qint32 process) const;

    std::optional<QString> hardPauseReason();
    bool reconcileSession();
    bool missionControlActive();
    void drainPointerProbe();
    bool pointerUsable() const;
    bool pointerStackFresh() const;
    void installMouseMonitors();
    void probeDesktopAtStart();
    // Hides everything while Mission Control shows; true while suspended.
    bool suspendForMissionControl();
    void startEventsIfEnabled();
    void setSessionAvailable(bool available);
    void transientFocusUnavailable(const QString &reason);
    void status(const QString &text);
    void committed(bool wasEnabled);

    void frontChanged(const LYNotification &notification);
    // Another application's window is about to be activated by this
    // program: pre-fade towards it, and outdate what was pending.
    void prepareExternalActivation(const LYNotification &notification);
    bool prefadeAllowed(const QString &bundleID) const;
    // One of this program's windows is about to be activated: the shown
    // panels of its display go along with it as its children, and the focus
    // of other applications is not read meanwhile.
    void prepareOwnActivation(const LYNotification &notification);
    void ownWindowGeometryChanged(const LYNotification &notification);
    void spaceChanged();
    void windowOwnerChanged(const LYNotification &notification, bool hiddenOrShown);
    void displayChanged();
    // A change that outdates reads in flight: a new generation, the focus
    // grace restarted, and a tick.
    void refocus();

    void updateMaintenanceTimer();
    void requestObservedRefresh();
    void observedRefreshFired();
    bool buttonDown() const;
    // The window-server events are active and receiving. Without them
    // nothing counts as reliable, and the dimmer keeps reading.
    bool eventsReliable() const {
        return windowEvents_ && windowEvents_->active() && windowEvents_->receiving();
    }
    QList<FDScreenContext> screenSnapshot();
    const QList<FDScreenDescriptor> &displayDescriptors();
    void observe(LYNotificationCenter &center, const QString &name, LYNotificationCenter::Handler handler);

    // Fences the timer, refreshes and results that outlive the controller;
    // first, as the timer's function holds it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    LYFocusStore store_;
    FDSettingsPage page_{store_, [this] { return statusSummary_; }};
    // The renderer, when it draws panels; before renderer_, which sets it.
    FDPanelRenderer *panelRenderer_ = nullptr;
    std::unique_ptr<FDRenderer> renderer_;
    LYFocusSpaces spaceBridge_;
    FDContextLeads leads_;
    FDMaintenance maintenance_;
    LYSerialQueue queue_{kReadQueueLabel};

    QString statusSummary_;
    bool started_ = false;
    bool sessionAvailable_ = true;
    FDSessionLatches latches_;
    FDMissionControl missionControl_;
    bool missionControlShowing_ = false;
    // Set only around the result's render, whose Mission Control the result
    // step has just checked.
    bool missionControlValidatedForRender_ = false;
    std::shared_ptr<LYFocusEvents> windowEvents_;
    bool inFlight_ = false;
    quint64 generation_ = 0;
    // The hit tests of presses, one at a time.
    FDPointerProbes probes_;
    // The pointer stack of the last applied snapshot and the uptime at which
    // the renderer last received a stack.
    FDWindowStack latestPointerStack_;
    double nativeStackTime_ = -1;
    std::unique_ptr<LYEventMonitor> globalMouseMonitor_, localMouseMonitor_;
    quint64 activationSerial_ = 0;
    std::optional<FDPointerContext> latestPointerContext_;
    QSet<QString> desktopScreens_;
    QHash<QString, FDPointerContext> desktopEvidence_;
    // Replaced, never changed: the pointer queue reads it.
    std::shared_ptr<const QSet<quint32>> pointerIgnoredWindowIDs_ = std::make_shared<const QSet<quint32>>();
    LYSerialQueue pointerQueue_{kPointerQueueLabel};
    bool windowSwitcherActive_ = false;
    quint32 windowSwitcherPreviewID_ = 0;
    qint32 windowSwitcherPreviewPID_ = 0;
    double ownActivationPendingUntil_ = 0;    // uptime
    double ownActivationValidationUntil_ = 0; // uptime
    double unreadableSince_ = 0;              // uptime
    bool guardSuspended_ = false;

    double fastMaintenanceUntil_ = 0;
    bool observedDirty_ = false;
    bool observedRefreshPending_ = false;
    bool observedUrgent_ = false;
    double observedRefreshAt_ = 0;
    double lastSnapshotAt_ = 0;
    double steadyPlanStartedAt_ = 0;
    quint64 periodicTicks_ = 0;
    quint64 fullSnapshots_ = 0;
    quint64 deferredSnapshots_ = 0;
    double diagnosticWrittenAt_ = 0; // uptime of the last report; 0 = never
    double snapshotRequestedAt_ = 0; // uptime of the last request honoured

    QVariantList displayGeometry_;
    std::optional<QList<FDScreenDescriptor>> displayDescriptorsCache_;
    // Handed by reference to the read queue, which alone changes them; the
    // main thread swaps in new empty ones instead.
    std::shared_ptr<FDFocusCache> focusCache_ = std::make_shared<FDFocusCache>();
    std::shared_ptr<FDGroupCache> windowGroupCache_ = std::make_shared<FDGroupCache>();
    std::shared_ptr<FDOwnerStates> windowOwnerStates_ = std::make_shared<FDOwnerStates>();

    std::vector<std::pair<LYNotificationCenter *, LYNotificationCenter::Token>> observers_;
};
