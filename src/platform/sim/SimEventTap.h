#pragma once

#include "platform/EventTap.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

// The simulated session event stream. Tests inject events, which run through
// the enabled taps whose sources are on the main loop, newest first (each tap
// is inserted at the head), and record what reached the applications when
// they ask to: a session that runs for ever keeps no event. It keeps the
// history of how many enabled active taps existed, so a test can assert that
// there never was a gap. Main thread only.
class SimEventTap : public EventTap {
  public:
    SimEventTap();
    ~SimEventTap() override;

    std::unique_ptr<LYEventTapPort> createTap(LYEventTapLocation location, LYEventTapPlacement placement,
                                              LYEventTapOptions options, quint64 eventMask,
                                              LYEventTapCallback callback) override;
    quint64 combinedSessionFlags() override;
    std::optional<QPointF> pointerLocation() override;
    void warpPointer(const QPointF &location) override { setPointerLocation(location); }
    // Injected button downs and ups hold and release a button; injected key
    // downs (auto-repeats too) count as the last key down.
    bool mouseButtonDown(qint64 button) override;
    double secondsSinceLastKeyDown() override;
    // Events that reached the applications go to the local monitors when the
    // program's own window receives them (see setOwnWindowRoute), else to the
    // global ones.
    std::unique_ptr<LYEventMonitor> addGlobalMonitor(quint64 mask, LYEventMonitor::Handler handler) override;
    std::unique_ptr<LYEventMonitor> addLocalMonitor(quint64 mask, LYEventMonitor::Handler handler) override;

    // --- steering ---
    // The system refuses new taps.
    void setCreationRefused(bool refused);
    // Without the Accessibility permission no new tap is made either; the
    // desktop that owns the stream keeps this in step with its trust.
    void setTrusted(bool trusted);
    // New taps cannot make their run-loop source.
    void setSourceCreationRefused(bool refused);
    // Taps made from now on stay disabled when asked to enable.
    void setEnablingRefused(bool refused);
    // Sets the held modifiers directly; injected keyboard events also set them.
    void setModifierFlags(quint64 flags);
    // Counts the moves of the pointer and the changes of the held modifiers.
    quint64 changeCount() const;
    // Moves the pointer; injected pointer events move it too. Nullopt takes
    // it off the desktop (the real pointer went elsewhere): nothing is under
    // it, and pointerLocation() cannot tell where it is.
    void setPointerLocation(const std::optional<QPointF> &location);
    // Sees every event the taps let through before the applications do; true
    // keeps it from them (the system's hot keys take their combinations).
    void setHotKeyRoute(std::function<bool(const InputEvent &event)> route);
    // Whether an event that reached the applications went to one of the
    // program's own windows; without it every event is another application's.
    void setOwnWindowRoute(std::function<bool(const InputEvent &event)> route);
    // Told every time the pointer moves, however it moved.
    void setPointerObserver(std::function<void(const std::optional<QPointF> &location)> observer);

    // Runs the event through the taps, then the hot keys. Answers the event
    // that reached the applications, or nullopt when a tap swallowed it or a
    // hot key took it. A zero timestamp is replaced by the current uptime.
    std::optional<InputEvent> inject(InputEvent event);
    // Records every event that reaches the applications from now on, in
    // order, into the list answered, for as long as the caller holds it.
    std::shared_ptr<const QList<InputEvent>> recordDelivered();
    // The callback of the newest enabled active tap, as the system calls it;
    // empty when there is none. A benchmark calls it to leave the stream's
    // own bookkeeping out of what it measures.
    LYEventTapCallback activeCallback() const;

    // The system disables every enabled tap and sends each the notice.
    void disableTapsByTimeout();
    void disableTapsByUserInput();
    // The ports of all taps die (invalid, no more events).
    void killPorts();

    // --- observing ---
    int tapsCreated() const;
    // Active taps that are valid, enabled and on the main loop now.
    int enabledTapCount() const;
    // Taps not yet released (whatever their state).
    int unreleasedTapCount() const;
    // Injections made while no enabled active tap existed.
    int injectionsWithoutTap() const;
    // Monitors not yet removed.
    int monitorCount() const;

    // A point in the history; the tests compare from it.
    qsizetype mark() const;
    // True when an enabled active tap existed at the mark and at every change
    // since, including changes within one instant of virtual time.
    bool enabledTapThroughout(qsizetype since) const;
    // Uptimes at which the count of enabled taps fell to zero since the mark.
    QList<double> gapsSince(qsizetype since) const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};
