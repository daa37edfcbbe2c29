/*
 * Finds the Dock icon under the pointer and reports it, with the pointer and button state, through
 * `onUpdate`. A timer, pointer events and Dock notices lead to `tick` on main, which hands at most
 * one probe at a time to the accessibility queue; `accept` checks the answer against the present
 * state, caches it and publishes it. `stateLock_` guards the state shared between threads, and is
 * recursive because methods and callbacks run while it is held. The generation voids answers from
 * before a start, stop, session change, expiry or closed gate, the request serial says whose
 * answer frees the probe slot, and the region epoch marks a changed preview region.
 */
#include "dockpreview/LYDockObserver.h"

#include "base/Dispatch.h"
#include "dockpreview/LYDockProbe.h"
#include "platform/Accessibility.h"
#include "platform/EventTap.h"
#include "platform/LYAXObserver.h"
#include "platform/LYConsoleSession.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "platform/Session.h"
#include "platform/Workspace.h"

#include <QGuiApplication>
#include <cmath>
#include <limits>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Distance from the Dock's screen edge, in screen coordinates, within which the fast timer is
// used.
constexpr double kNearDistance = 256;
constexpr double kDefaultInterval = 0.1;
// Bounds in seconds for the fast timer's interval; `setPollingInterval` clamps to them.
constexpr double kShortestInterval = 0.08;
constexpr double kLongestInterval = 0.12;
const QString kQueueLabel = QStringLiteral("local.lanye.dock-observer.ax");

// An unknown location becomes NaN, which `LYDNearEdge` takes as not near and `accept` as a reason
// to drop the target.
QPointF pointerLocation() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    return LYPlatform().eventTap().pointerLocation().value_or(QPointF(nan, nan));
}

} // namespace

// Asked in `tick`, again on the queue and once more in `accept`, because the session can lock or
// secure input can begin between these steps.
bool LYDSessionReady() {
    return LYConsoleSessionReady() && !LYPlatform().session().secureEventInputEnabled();
}

bool LYDButtonsDown() {
    // A press on one of the program's own panels reaches Qt alone, not the
    // session's event sources.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return true;
    EventTap &tap = LYPlatform().eventTap();
    for (qint64 button = 0; button <= 4; ++button)
        if (tap.mouseButtonDown(button))
            return true;
    return false;
}

// 0 when no Dock runs; callers test for a positive id before using it.
qint32 LYDDockProcess() {
    for (const LYRunningApplication &app : LYPlatform().workspace().runningApplications())
        if (!app.terminated && app.bundleIdentifier == QLatin1String("com.apple.dock"))
            return app.pid;
    return 0;
}

// Edge 1 is left, 2 is right, any other value the bottom. The first screen that contains the point
// decides. On a screen starting at x = 0 with edge 1, x = 255 is near and x = 256 is not.
bool LYDNearEdge(const QList<QRectF> &screens, qint64 edge, const QPointF &point) {
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return false;
    for (const QRectF &screen : screens) {
        if (!LYDRectContains(screen, point))
            continue;
        switch (edge) {
        case 1:
            return point.x() - screen.left() < kNearDistance;
        case 2:
            return screen.right() - point.x() < kNearDistance;
        default:
            return screen.bottom() - point.y() < kNearDistance;
        }
    }
    return false;
}

LYDockObserver::LYDockObserver() : axQueue_(std::make_unique<LYSerialQueue>(kQueueLabel)) {}

// Closures still waiting on main hold only a weak reference to `alive_`; once it has expired they
// do nothing.
LYDockObserver::~LYDockObserver() {
    if (timer_)
        timer_->invalidate();
    removePointerMonitors();
    removeHoverNotifications();
}

// Called on the accessibility queue. It works from its arguments alone and reads no member, so it
// needs no lock.
std::optional<LYDockTarget> LYDockObserver::probePoint(const QPointF &point, qint32 dockPID,
                                                       const QList<QRectF> &screens, const QRectF &ownRegion,
                                                       bool ownActive, quint32 ownWindow) {
    return LYDProbePoint(point, dockPID, screens, ownRegion, ownActive, ownWindow);
}

// True means that the call was posted to main and the caller must return at once; false means that
// the caller is on main already and goes on itself.
bool LYDockObserver::onMain(std::function<void(LYDockObserver &)> call) {
    if (LYIsMainThread())
        return false;
    LYMainAsync([this, alive = std::weak_ptr(alive_), call = std::move(call)] {
        if (!alive.expired())
            call(*this);
    });
    return true;
}

// ---- life cycle

void LYDockObserver::start() {
    if (onMain([](LYDockObserver &self) { self.start(); }))
        return;
    {
        // A second start changes nothing. Otherwise the generation is raised, so an answer from an
        // earlier run cannot enter this one.
        Lock lock(stateLock_);
        if (running_)
            return;
        running_ = true;
        ++generation_;
        gateClosed_ = false;
    }
    // Must follow the block above: `rebuildTimer` creates no timer while `running_` is false.
    rebuildTimer();
    tick();
}

void LYDockObserver::stop() {
    if (onMain([](LYDockObserver &self) { self.stop(); }))
        return;
    removePointerMonitors();
    removeHoverNotifications();
    quint64 stopped = 0;
    {
        // `inFlight_` is deliberately not reset here: a probe may still occupy the queue, and its
        // answer frees the slot by its serial even though its generation is void.
        Lock lock(stateLock_);
        ownInputActive_ = false;
        immediatePending_ = false;
        inputWindow_ = 0;
        probeAfterFlight_ = false;
        ++regionEpoch_;
        running_ = false;
        stopped = ++generation_;
        cached_.reset();
        available_ = false;
    }
    // A start in between keeps its new timer and suppresses this report.
    LYMainAsync([this, alive = std::weak_ptr(alive_), stopped] {
        if (alive.expired())
            return;
        // The lock stays held during the callback; being recursive, it lets the callback call this
        // object's methods on the same thread.
        Lock lock(stateLock_);
        if (generation_ != stopped || running_)
            return;
        if (timer_)
            timer_->invalidate();
        timer_.reset();
        if (onUpdate)
            onUpdate(std::nullopt, QPointF(), false);
    });
}

// Losing the session removes monitors and notices but keeps `running_`, so that polling resumes by
// itself when the session returns.
void LYDockObserver::setSessionAvailable(bool available) {
    if (onMain([available](LYDockObserver &self) { self.setSessionAvailable(available); }))
        return;
    if (!available) {
        removePointerMonitors();
        removeHoverNotifications();
    }
    quint64 changed = 0;
    bool wasRunning = false;
    {
        Lock lock(stateLock_);
        if (sessionAllowed_ == available)
            return;
        sessionAllowed_ = available;
        // Voids a probe under way, whichever way the session changed.
        changed = ++generation_;
        cached_.reset();
        available_ = false;
        // Marked closed already, with the cache empty, so the next tick's `closeGate` does not
        // report the same loss a second time.
        gateClosed_ = !available;
        wasRunning = running_;
    }
    LYMainAsync([this, alive = std::weak_ptr(alive_), changed, available, wasRunning] {
        if (alive.expired())
            return;
        {
            Lock lock(stateLock_);
            // A newer generation means that something else has happened since, and this empty
            // report would be out of date.
            if (generation_ == changed && onUpdate)
                onUpdate(std::nullopt, QPointF(), false);
        }
        if (available && wasRunning)
            tick();
    });
}

// ---- polling

void LYDockObserver::rebuildTimer() {
    // Replaces the timer by one for the present speed, or just removes it when not running.
    // Changes of `fastPolling_` or `pollingInterval_` take effect only through this.
    Lock lock(stateLock_);
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    if (!running_)
        return;
    const auto fire = [this, alive = std::weak_ptr(alive_)] {
        if (!alive.expired())
            tick();
    };
    timer_ = fastPolling_ ? LYTimer::scheduled(pollingInterval_, true, fire, kFastTolerance)
                          : LYTimer::scheduled(kSlowInterval, true, fire, kSlowTolerance);
}

// 0 stands for the bottom and also for a missing or non-text preference; `LYDNearEdge` treats it
// as the bottom edge.
qint64 LYDockObserver::dockPreferenceEdge() {
    const QVariant orientation = LYPlatform()
                                     .preferences()
                                     .copyValues(QStringLiteral("com.apple.dock"), {"orientation"})
                                     .value("orientation");
    if (orientation.typeId() != QMetaType::QString)
        return 0;
    if (orientation.toString() == QLatin1String("left"))
        return 1;
    return orientation.toString() == QLatin1String("right") ? 2 : 0;
}

// One polling step: choose the timer's speed, make sure the monitors are there, skip a still
// pointer, check the gate, then claim the slot and send a probe.
void LYDockObserver::tick() {
    if (onMain([](LYDockObserver &self) { self.tick(); }))
        return;
    bool allowed = false, forced = false, held = false, authorised = false;
    {
        Lock lock(stateLock_);
        allowed = sessionAllowed_;
        // Taken and cleared in one go, so a forced request lifts the stillness rule for a single
        // tick.
        forced = std::exchange(forceNextProbe_, false);
        if (!running_)
            return;
        held = cached_.has_value();
        authorised = ownInputActive_;
    }
    // Kept in members so that `pointerMoved` can judge nearness for each event without asking for
    // displays and preferences again.
    trackingScreens_ = LYDDisplays();
    dockEdge_ = dockPreferenceEdge();
    // A held target or an active preview region counts as near wherever the pointer is, so that
    // leaving it is noticed quickly.
    const bool near = held || authorised || LYDNearEdge(trackingScreens_, dockEdge_, pointerLocation());
    // Rebuilt only when the speed changes; doing so on every tick would restart the interval each
    // time.
    if (near != fastPolling_) {
        fastPolling_ = near;
        rebuildTimer();
    }
    if (allowed)
        installPointerMonitors();

    const QPointF location = pointerLocation();
    const double now = LYUptime();
    const bool buttons = LYDButtonsDown();
    // A still pointer away from any icon is probed about once a second.
    if (hasProbePoint_ && allowed && !held && !authorised && !forced) {
        // A negative difference does not count as stillness, and the probe goes ahead. The time
        // and point are stored only below, so skipped ticks do not prolong the wait.
        const double dt = now - lastProbeAt_;
        if (dt >= 0 && location == lastProbePoint_ && !buttons && dt < kStillness)
            return;
    }
    lastProbePoint_ = location;
    lastProbeAt_ = now;
    hasProbePoint_ = true;
    if (!allowed || !LYDSessionReady()) {
        closeGate();
        return;
    }
    // The token says whether an answer still counts, the serial whether it may free the slot.
    quint64 token = 0, serial = 0;
    Authorisation authorisation;
    {
        Lock lock(stateLock_);
        gateClosed_ = false;
        if (inFlight_)
            return; // one probe at a time
        inFlight_ = true;
        token = generation_;
        serial = ++requestSerial_;
        // Region, window and epoch are copied together under the lock, so that the probe sees one
        // consistent set and `accept` can tell whether it changed meanwhile.
        authorisation = {ownInputRegion_, ownInputActive_, inputWindow_, regionEpoch_};
    }
    dispatchProbe(token, serial, now, authorisation);
}

void LYDockObserver::dispatchProbe(quint64 token, quint64 serial, double start,
                                   const Authorisation &authorisation) {
    axQueue_->async([this, alive = std::weak_ptr(alive_), token, serial, start, authorisation] {
        Answer answer;
        // Asked anew because the queue may run this well after the tick that sent it.
        answer.gatePassed = LYDSessionReady();
        QPointF location;
        if (answer.gatePassed) {
            // The pointer and buttons are the event system's main-thread state.
            LYMainSync([&] {
                location = pointerLocation();
                answer.buttons = LYDButtonsDown();
            });
            answer.screens = LYDDisplays();
            answer.dockPID = LYDDockProcess();
        }
        // Without a Dock process there is no probe, but the answer still travels back, as only
        // `accept` frees the slot.
        if (answer.gatePassed && answer.dockPID > 0)
            answer.target = probePoint(location, answer.dockPID, answer.screens, authorisation.region,
                                       authorisation.active, authorisation.window);
        LYMainAsync([this, alive, answer, token, serial, start, epoch = authorisation.epoch] {
            if (!alive.expired())
                accept(answer, token, serial, start, epoch);
        });
    });
    // A probe can hang in a slow accessibility call. This timer withdraws the shown target after
    // `kExpiry` without waiting for the answer.
    LYMainAfter(kExpiry, [this, alive = std::weak_ptr(alive_), serial, token] {
        if (!alive.expired())
            expireRequest(serial, token);
    });
}

void LYDockObserver::accept(const Answer &answer, quint64 token, quint64 serial, double start,
                            quint64 epoch) {
    {
        Lock lock(stateLock_);
        // Done before the other checks, since a void answer must free the slot too.
        if (serial == requestSerial_)
            inFlight_ = false;
        // An answer that comes after its expiry ends here: sent with token 7, it meets generation
        // 8.
        if (token != generation_ || !running_ || !sessionAllowed_)
            return;
        // The preview region changed while the probe ran, so the answer rests on old input. The
        // slot was just freed, so a new probe can be scheduled directly.
        if (regionEpoch_ != epoch) {
            requestImmediateProbe();
            return;
        }
    }
    if (!answer.gatePassed || !LYDSessionReady()) {
        closeGate();
        return;
    }
    const QList<QRectF> screens = LYDDisplays();
    const qint32 dockPID = LYDDockProcess();
    installHoverNotifications(dockPID);
    const QPointF location = pointerLocation();
    const bool buttons = LYDButtonsDown();
    std::optional<LYDockTarget> target = answer.target;
    const bool finite = std::isfinite(location.x()) && std::isfinite(location.y());
    // The answer describes the past, so the target is kept only if Dock process and screens are
    // the same, the probe was quick enough and the pointer is still on the icon. Otherwise an
    // empty target is published, which clears the display.
    if (target &&
        (dockPID != answer.dockPID || screens != answer.screens || !finite || LYUptime() - start > kExpiry ||
         !LYDVisibleHit(location, target->frame, target->screenFrame)))
        target.reset();
    bool again = false;
    {
        // The lock was released in between, so the generation is compared again before the cache
        // is written.
        Lock lock(stateLock_);
        if (token == generation_ && running_ && sessionAllowed_) {
            cached_ = target;
            available_ = dockPID > 0;
        }
        // A press seen during the probe counts even if it has ended by now.
        publish(target, location, buttons || answer.buttons, token, false);
        // Requests that arrived during the probe were merged into this one flag and lead to one
        // further probe.
        again = std::exchange(probeAfterFlight_, false);
    }
    if (again)
        requestImmediateProbe();
}

// Returns true only if the request was still open and current. It raises the generation and
// publishes an empty target under the new one, but leaves the slot taken, so no second probe piles
// up behind a hanging one.
bool LYDockObserver::expireRequest(quint64 serial, quint64 token) {
    quint64 next = 0;
    {
        Lock lock(stateLock_);
        if (!inFlight_ || serial != requestSerial_ || token != generation_ || !running_ || !sessionAllowed_)
            return false;
        // The late answer still frees the slot when it comes back.
        next = generation_ = token + 1;
        cached_.reset();
        available_ = false;
    }
    publish(std::nullopt, pointerLocation(), LYDButtonsDown(), next, false);
    return true;
}

// The conditions are tested on main at the moment of delivery. `allowClosed` lets `closeGate`
// report even though the session is not allowed.
void LYDockObserver::publish(const std::optional<LYDockTarget> &target, const QPointF &point, bool buttons,
                             quint64 token, bool allowClosed) {
    if (onMain([=](LYDockObserver &self) { self.publish(target, point, buttons, token, allowClosed); }))
        return;
    Lock lock(stateLock_);
    if (token == generation_ && running_ && (allowClosed || sessionAllowed_) && onUpdate)
        onUpdate(target, point, buttons);
}

// Reports the closing once. The first call finds the gate open and publishes an empty target; the
// next finds it closed with nothing cached and returns.
void LYDockObserver::closeGate() {
    quint64 token = 0;
    {
        Lock lock(stateLock_);
        if (!running_)
            return;
        const bool wasOpen = !gateClosed_;
        const bool held = cached_.has_value();
        gateClosed_ = true;
        cached_.reset();
        available_ = false;
        if (!wasOpen && !held)
            return;
        // The publish below needs this raised value; with the earlier one it would be dropped as
        // outdated.
        token = ++generation_;
    }
    publish(std::nullopt, QPointF(), false, token, true);
}

// ---- immediate probes

void LYDockObserver::requestImmediateProbe() {
    if (onMain([](LYDockObserver &self) { self.requestImmediateProbe(); }))
        return;
    Lock lock(stateLock_);
    // Set before the early returns, so even a request that schedules nothing makes the next tick
    // probe a still pointer.
    forceNextProbe_ = true;
    if (!running_ || !sessionAllowed_ || immediatePending_)
        return;
    // With the slot taken, a tick now would achieve nothing; `accept` repeats the request when the
    // answer is in.
    if (inFlight_) {
        probeAfterFlight_ = true;
        return;
    }
    immediatePending_ = true;
    immediateToken_ = generation_;
    scheduleImmediate();
}

// Spaces immediate probes by `kImmediateGap`: if the last ran 0.03 s ago, the wait is the gap less
// 0.03, and 0 once the gap has passed.
void LYDockObserver::scheduleImmediate() {
    const double wait = std::max(0.0, lastImmediateProbe_ + kImmediateGap - LYUptime());
    LYMainAfter(wait, [this, alive = std::weak_ptr(alive_), token = immediateToken_] {
        if (alive.expired())
            return;
        bool run = false;
        {
            Lock lock(stateLock_);
            // A later request with another token owns `immediatePending_` now, so this older one
            // must not clear it.
            if (immediateToken_ != token)
                return;
            immediatePending_ = false;
            if (token == generation_ && running_ && sessionAllowed_) {
                lastImmediateProbe_ = LYUptime();
                run = true;
            }
        }
        // Run after the lock is released, since `tick` queries the system before it sends a probe.
        if (run)
            tick();
    });
}

// ---- pointer monitors and Dock notices

void LYDockObserver::installPointerMonitors() {
    if (globalMonitor_ || localMonitor_)
        return;
    // Movement with a button down arrives as drag events and not as moves, so the mask names both
    // kinds.
    const quint64 mask = LYEventMaskBit(LYEventMouseMoved) | LYEventMaskBit(LYEventLeftMouseDragged) |
                         LYEventMaskBit(LYEventRightMouseDragged) | LYEventMaskBit(LYEventOtherMouseDragged);
    const auto moved = [this, alive = std::weak_ptr(alive_)](const InputEvent &) {
        if (!alive.expired())
            pointerMoved();
    };
    EventTap &tap = LYPlatform().eventTap();
    globalMonitor_ = tap.addGlobalMonitor(mask, moved);
    localMonitor_ = tap.addLocalMonitor(mask, moved);
}

// Dropping the handles ends the monitoring; the next tick in an allowed session installs new ones.
void LYDockObserver::removePointerMonitors() {
    globalMonitor_.reset();
    localMonitor_.reset();
}

// Runs for each movement, so it uses the screens and edge stored by `tick` and asks for a probe
// only near the Dock and at least `kMoveProbeGap` after the last immediate one.
void LYDockObserver::pointerMoved() {
    const QPointF location = pointerLocation();
    Lock lock(stateLock_);
    const bool near = cached_ || ownInputActive_ || LYDNearEdge(trackingScreens_, dockEdge_, location);
    if (running_ && sessionAllowed_ && near && LYUptime() - lastImmediateProbe_ >= kMoveProbeGap)
        requestImmediateProbe();
}

// Called with each accepted answer: the same process keeps its observer, a restarted Dock with a
// new id gets a new one, and an id of 0 just removes the old.
void LYDockObserver::installHoverNotifications(qint32 pid) {
    if (pid == hoverPID_ && hoverObserver_)
        return;
    removeHoverNotifications();
    if (pid <= 0)
        return;
    Accessibility &ax = LYPlatform().accessibility();
    std::unique_ptr<LYAXObserver> observer = ax.createObserver(pid, nullptr);
    // `hoverPID_` is still 0 here, so the next accepted answer tries again.
    if (!observer)
        return;
    hoverPID_ = pid;
    // The notices reach the observer only while it lives.
    observer->onNotification = [this, alive = std::weak_ptr(alive_)](const LYAXElement &, const QString &) {
        if (!alive.expired())
            requestImmediateProbe();
    };
    const LYAXElement dock = ax.applicationElement(pid);
    // A short limit of 0.02 s, because this runs on main and a busy Dock would otherwise hold it
    // up.
    ax.setMessagingTimeout(dock, 0.02);
    observer->addNotification(dock, QStringLiteral("AXSelectedChildrenChanged"));
    observer->addNotification(dock, QStringLiteral("AXFocusedUIElementChanged"));
    hoverObserver_ = std::move(observer);
}

void LYDockObserver::removeHoverNotifications() {
    hoverObserver_.reset();
    hoverPID_ = 0;
}

// ---- what the owner asks

std::optional<LYDockTarget> LYDockObserver::targetAtPoint(const QPointF &point, double maximumAge) {
    // Answers from the cache alone and starts no probe. The session is checked first, so a cached
    // target is not given out while the screen is locked or secure input is on.
    if (!LYDSessionReady())
        return std::nullopt;
    Lock lock(stateLock_);
    if (!running_ || !sessionAllowed_ || !cached_ || !std::isfinite(maximumAge) || maximumAge < 0)
        return std::nullopt;
    const double now = LYUptime();
    const double age = now - cached_->observedAt;
    // The caller's limit can shorten the cache's life but not extend it past `kCacheCap`. The
    // point must also still hit the icon's visible part.
    if (!std::isfinite(now) || age < 0 || age > std::min(maximumAge, kCacheCap) ||
        !LYDVisibleHit(point, cached_->frame, cached_->screenFrame))
        return std::nullopt;
    return cached_;
}

// Tells the probes where the owner's preview lies and whether it takes input. An unusable region,
// with window 0, a non-finite number or a side not between 1 and 20000, counts as inactive.
void LYDockObserver::setPreviewInputRegion(const QRectF &region, quint32 windowNumber, bool active) {
    const auto between = [](double value) { return std::isfinite(value) && value > 1 && value < 20000; };
    const bool valid = active && windowNumber != 0 && std::isfinite(region.x()) &&
                       std::isfinite(region.y()) && between(region.width()) && between(region.height());
    bool changed = false;
    {
        Lock lock(stateLock_);
        // With the same window and activity only a different rectangle is a change, so repeated
        // identical calls neither clear the cache nor trigger probes.
        if (valid == ownInputActive_ && windowNumber == inputWindow_) {
            changed = region != ownInputRegion_;
            ownInputRegion_ = region;
        } else {
            ownInputRegion_ = region;
            inputWindow_ = windowNumber;
            ownInputActive_ = valid;
            changed = true;
        }
        if (changed) {
            // Voids the answer of a probe sent with the old region; the cached target is dropped
            // for the same reason.
            ++regionEpoch_;
            cached_.reset();
        }
    }
    if (changed && valid)
        requestImmediateProbe();
}

double LYDockObserver::pollingInterval() const {
    Lock lock(stateLock_);
    return pollingInterval_;
}

// Out-of-range values are clamped and non-finite ones replaced: 0.05 gives 0.08, 0.2 gives 0.12,
// NaN gives 0.1.
void LYDockObserver::setPollingInterval(double interval) {
    bool rebuild = false;
    {
        Lock lock(stateLock_);
        pollingInterval_ = std::isfinite(interval) ? std::clamp(interval, kShortestInterval, kLongestInterval)
                                                   : kDefaultInterval;
        rebuild = running_;
    }
    // A running timer keeps its old interval until it is rebuilt, which happens on main; when
    // stopped, `start` picks up the new value.
    if (rebuild)
        LYMainAsync([this, alive = std::weak_ptr(alive_)] {
            if (!alive.expired())
                rebuildTimer();
        });
}

// True when the last accepted answer came with a running Dock, whether or not an icon was hit; a
// stop, session change, expiry or closed gate resets it.
bool LYDockObserver::available() const {
    Lock lock(stateLock_);
    return available_;
}

bool LYDockObserver::running() const {
    Lock lock(stateLock_);
    return running_;
}

// Can remain true after a stop or an expiry, until the outstanding answer returns.
bool LYDockObserver::inFlight() const {
    Lock lock(stateLock_);
    return inFlight_;
}

bool LYDockObserver::probeAfterFlight() const {
    Lock lock(stateLock_);
    return probeAfterFlight_;
}

bool LYDockObserver::immediatePending() const {
    Lock lock(stateLock_);
    return immediatePending_;
}

bool LYDockObserver::ownInputActive() const {
    Lock lock(stateLock_);
    return ownInputActive_;
}

quint32 LYDockObserver::inputWindow() const {
    Lock lock(stateLock_);
    return inputWindow_;
}

quint64 LYDockObserver::generation() const {
    Lock lock(stateLock_);
    return generation_;
}

quint64 LYDockObserver::requestSerial() const {
    Lock lock(stateLock_);
    return requestSerial_;
}

quint64 LYDockObserver::regionEpoch() const {
    Lock lock(stateLock_);
    return regionEpoch_;
}

// 0 without a timer. After `stop` the old interval may still show until the posted cleanup has
// run.
double LYDockObserver::timerInterval() const {
    Lock lock(stateLock_);
    return timer_ ? timer_->interval() : 0;
}
