#pragma once

#include "platform/EventMonitor.h"
#include "platform/InputEvent.h"

#include <QPointF>
#include <functional>
#include <memory>
#include <optional>

// Decides one tapped event: answers `event` to let it through unchanged or
// nullptr to swallow it. `event` is never null for the events of the mask; a
// disabled-tap notice comes with an empty event of that type.
using LYEventTapCallback = std::function<const InputEvent *(quint32 type, const InputEvent *event)>;

enum class LYEventTapLocation { Session };            // the login session's event stream
enum class LYEventTapPlacement { HeadInsert };        // ahead of the taps made before it
enum class LYEventTapOptions { Default, ListenOnly }; // Default: an active filter that may swallow

class LYEventTapSource;
class LYRunLoop;

// One tap. Destroying it releases it (invalidating it when still valid).
class LYEventTapPort {
  public:
    virtual ~LYEventTapPort() = default;

    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // False once the port died (the system's side went away) or was invalidated.
    virtual bool isValid() const = 0;
    virtual void invalidate() = 0;
    // The tap's run-loop source with the given order; null when none can be made.
    virtual std::unique_ptr<LYEventTapSource> createRunLoopSource(int order) = 0;
};

// A tap's source on the main run loop (common modes). A tap delivers events
// only while its source is on the loop. Destroying it releases it; remove it
// from the loop first.
class LYEventTapSource {
  public:
    virtual ~LYEventTapSource() = default;
    virtual void addToMainLoop() = 0;
    virtual void removeFromMainLoop() = 0;
    // On a thread's own run loop instead (a listen-only tap): its events reach
    // the callback on that thread, after the event went on its way. Any thread.
    virtual void addToRunLoop(const std::shared_ptr<LYRunLoop> &loop) = 0;
    virtual void removeFromRunLoop() = 0;
};

// The session event tap and the event sources' shared state. Callbacks run on
// the main thread, synchronously inside the system's event path, except for a
// listen-only tap on a thread's own run loop. Taps may be made and changed on
// any thread; everything else is main-thread only.
class EventTap {
  public:
    virtual ~EventTap() = default;

    // A new, disabled tap for the event types in mask (LYEventMaskBit); null
    // when the system refuses one, as without the Accessibility permission.
    virtual std::unique_ptr<LYEventTapPort> createTap(LYEventTapLocation location,
                                                      LYEventTapPlacement placement,
                                                      LYEventTapOptions options, quint64 eventMask,
                                                      LYEventTapCallback callback) = 0;

    // The modifier flags held down now across every event source of the
    // session (LYEventFlag…).
    virtual quint64 combinedSessionFlags() = 0;

    // Where the pointer is now: global, origin at the top left of the main
    // display, y down. Nullopt where the system cannot tell. Main thread.
    virtual std::optional<QPointF> pointerLocation() { return std::nullopt; }
    // Moves the pointer there (same coordinates) without posting an event;
    // nothing where the system cannot. Main thread.
    virtual void warpPointer(const QPointF &location) { (void)location; }

    // Whether a mouse button (0 left, 1 right, 2 and up others) is held now
    // across every event source of the session. Main thread.
    virtual bool mouseButtonDown(qint64 button) = 0;
    // Seconds since the session's last key down of any source; infinite when
    // there was none. Main thread.
    virtual double secondsSinceLastKeyDown() = 0;

    // Monitors for the event types in mask (LYEventMaskBit); null where the
    // system gives none. Main thread.
    virtual std::unique_ptr<LYEventMonitor> addGlobalMonitor(quint64 mask,
                                                             LYEventMonitor::Handler handler) = 0;
    virtual std::unique_ptr<LYEventMonitor> addLocalMonitor(quint64 mask,
                                                            LYEventMonitor::Handler handler) = 0;
};
