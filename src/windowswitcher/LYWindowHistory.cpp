/*
 * Turns focus signals into reads of the frontmost application's focused window and puts the
 * results in the recent list. A probe passes the gates on main, points the observer at that
 * application, then reads: at once for the program's own windows, on the queue for another
 * application's. The answer comes back to main, where process, session, generation and frontmost
 * application are checked again before it is remembered. Snapshots share this read path but skip
 * the probe's gates. Callbacks test alive_ before touching the history, and probes do nothing
 * before start().
 */
#include "windowswitcher/LYWindowHistory.h"

#include "base/QLNumber.h"
#include "catalog/LYIsSwitchableLocalWindow.h"
#include "platform/Accessibility.h"
#include "platform/LYAXObserver.h"
#include "platform/Platform.h"
#include "platform/Session.h"
#include "ui/QYOwnWindow.h"

#include <QApplication>
#include <QWidget>
#include <cmath>

namespace {

const QString HistoryQueueLabel = QStringLiteral("local.lanye.window-focus-history");
constexpr double ObservedTimeout = 0.02;    // the followed application's element
constexpr double ApplicationTimeout = 0.04; // the element the focused window is read from
constexpr double WindowTimeout = 0.015;
// Gives the timer a tolerance of 0.3 s at the 2 s interval and 0.075 s at 0.5 s.
constexpr double ToleranceShare = 0.15; // of the poll interval
// A process id can be reused, so launch dates at least this far apart mean another process.
constexpr double LaunchTolerance = 0.01;

bool isTrue(const QVariant &value) {
    // The type is tested first because a number or a string could convert to true as well; a
    // missing key is an invalid value and counts as false.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<LYRunningApplication> frontmost() {
    return LYPlatform().workspace().frontmostApplication();
}

// The focused standard window of another application, read on the queue.
std::optional<WindowUseRecord> readFocusedWindow(qint32 pid, double launch, const QString &bundle) {
    // Asked again here because the session may have been locked or switched while the read waited
    // in the queue.
    if (!WHSession())
        return std::nullopt;
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXElement application = ax.applicationElement(pid);
    // The other application has to answer these requests, so a short timeout keeps a hung one from
    // holding up the queue for long.
    ax.setMessagingTimeout(application, ApplicationTimeout);
    const LYAXValueResult focused = ax.copyAttributeValue(application, QStringLiteral("AXFocusedWindow"));
    // Success alone does not prove that an element came back; value<LYAXElement>() on another type
    // would yield a default one.
    if (focused.error != LYAXErrorSuccess || focused.value.typeId() != qMetaTypeId<LYAXElement>())
        return std::nullopt;
    const LYAXElement window = focused.value.value<LYAXElement>();
    ax.setMessagingTimeout(window, WindowTimeout);
    const LYAXValueResult subrole = ax.copyAttributeValue(window, QStringLiteral("AXSubrole"));
    // Dialogs and floating panels report other subroles and so leave no record.
    if (subrole.error != LYAXErrorSuccess || subrole.value.toString() != QLatin1String("AXStandardWindow"))
        return std::nullopt;
    const LYAXNumberResult number = ax.windowNumber(window);
    // A failed read, zero, a negative number or one beyond 32 bits becomes 0. The record is still
    // made, since it also carries the window's element.
    const quint32 windowNumber =
        number.error == LYAXErrorSuccess && number.value > 0 && number.value <= 0xffffffffLL
            ? quint32(number.value)
            : 0;
    return WindowUseRecord{pid, launch, windowNumber, bundle, window};
}

} // namespace

bool WHApp(const std::optional<LYRunningApplication> &app) {
    return app && !app->terminated && app->activationPolicy != LYActivationPolicy::Prohibited &&
           !app->bundleIdentifier.isEmpty();
}

bool WHSession() {
    Session &session = LYPlatform().session();
    const std::optional<QVariantMap> dictionary = session.currentDictionary();
    // A missing on-console or login-done entry closes the gate, while a missing lock entry counts
    // as unlocked.
    if (!dictionary || !isTrue(dictionary->value(LYSessionOnConsoleKey)) ||
        !isTrue(dictionary->value(LYSessionLoginDoneKey)) ||
        isTrue(dictionary->value(LYSessionScreenIsLockedKey)))
        return false;
    const QVariant user = dictionary->value(LYSessionUserIDKey);
    // A missing user would convert to 0, which is root's ID, so the value has to pass as a number
    // before it is compared.
    if (!QLNumber(user) || user.toDouble() != double(session.effectiveUserID()))
        return false;
    return !session.secureEventInputEnabled() && LYPlatform().accessibility().isProcessTrusted();
}

LYWindowHistory::LYWindowHistory() : queue_(std::make_unique<LYSerialQueue>(HistoryQueueLabel)) {}

LYWindowHistory::~LYWindowHistory() {
    LYNotificationCenter::defaultCenter().removeObserver(keyWindowToken_);
    LYPlatform().workspace().notificationCenter().removeObserver(activationToken_);
    if (timer_)
        timer_->invalidate();
    removeObserver();
}

std::function<void()> LYWindowHistory::weakly(std::function<void(LYWindowHistory &)> fn) {
    // Must run on main, where the history lives: the lock shows that it still exists but does not
    // keep it alive during fn on another thread.
    return [alive = std::weak_ptr<int>(alive_), self = this, fn = std::move(fn)] {
        if (alive.lock())
            fn(*self);
    };
}

void LYWindowHistory::start() {
    if (started_)
        return;
    started_ = true;
    // A snapshot's read begun before this call no longer matches, so its result is not remembered.
    ++generation_;
    activationToken_ = LYPlatform().workspace().notificationCenter().addObserver(
        LYWorkspaceDidActivateApplication, nullptr,
        [probe = weakly([](LYWindowHistory &self) { self.probe(); })](const LYNotification &) { probe(); });
    // The slow interval is a first assumption; observe() changes to the fast one when the
    // frontmost application offers no notices.
    scheduleFallback(NotifiedInterval);
    // Focus moving among the program's own windows.
    keyWindowToken_ = LYNotificationCenter::defaultCenter().addObserver(
        QYWindowDidBecomeKeyNotification, nullptr,
        [probe = weakly([](LYWindowHistory &self) { self.probe(); })](const LYNotification &) { probe(); });
    // The window already in focus sends no change notice, and would otherwise wait for the first
    // timer tick.
    probe();
}

void LYWindowHistory::stop() {
    LYNotificationCenter::defaultCenter().removeObserver(keyWindowToken_);
    keyWindowToken_ = 0;
    started_ = false;
    ++generation_;
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    LYPlatform().workspace().notificationCenter().removeObserver(activationToken_);
    activationToken_ = 0;
    removeObserver();
    // busy_ is left alone: a read under way still completes and clears it, and clearing it here
    // would let a second read start beside the first.
    probeAgain_ = false;
}

void LYWindowHistory::setSuspended(bool suspended) {
    if (suspended == suspended_)
        return;
    suspended_ = suspended;
    // Counts on entering and on leaving, so a read begun before the suspension is not recorded
    // even when it finishes after the end of it.
    ++generation_;
    // The pending repeat is not needed: during the suspension it would stop at the gate, and
    // leaving probes afresh.
    probeAgain_ = false;
    if (!suspended)
        probe();
}

// After a loss the timer keeps running, but its probes stop at the gate. The first probe that
// passes once the session is back sets up an observer again.
void LYWindowHistory::setSessionAvailable(bool available) {
    if (available == sessionAvailable_)
        return;
    sessionAvailable_ = available;
    ++generation_;
    if (available)
        probe();
    else
        removeObserver();
}

double LYWindowHistory::pollInterval() const {
    return timer_ && timer_->isValid() ? timer_->interval() : 0;
}

void LYWindowHistory::probe() {
    if (!LYIsMainThread()) {
        LYMainAsync(weakly([](LYWindowHistory &self) { self.probe(); }));
        return;
    }
    // These gates come before observe(), so a refused probe leaves the observer where it is.
    if (!started_ || suspended_ || !sessionAvailable_ || !WHSession())
        return;
    if (shouldRecord_ && !shouldRecord_())
        return;
    const std::optional<LYRunningApplication> application = frontmost();
    if (!WHApp(application))
        return;
    // Done even while a read is outstanding, so that focus changes in a newly activated
    // application are noticed without waiting for that read.
    observe(*application);
    if (busy_) {
        // Five signals during one read set the same flag, so one more read follows and takes
        // whichever window has the focus by then.
        probeAgain_ = true;
        return;
    }
    // Set before the read, because readApplication() may complete before it returns; set
    // afterwards, it would stay true and block later probes.
    busy_ = true;
    const quint64 generation = generation_;
    const qint32 pid = application->pid;
    readApplication(*application, [alive = std::weak_ptr<int>(alive_), self = this, generation,
                                   pid](const std::optional<WindowUseRecord> &record) {
        if (!alive.lock())
            return;
        self->busy_ = false;
        // The user may have switched applications during the read, and recording the old one's
        // window now would put it ahead of newer use.
        const std::optional<LYRunningApplication> front = frontmost();
        if (generation == self->generation_ && !self->suspended_ &&
            (!self->shouldRecord_ || self->shouldRecord_()) && front && front->pid == pid)
            WHRemember(self->recent_, record);
        if (self->probeAgain_) {
            // Cleared before the call: a probe of the program's own window completes inside it
            // and, with the flag still set, would probe again without end.
            self->probeAgain_ = false;
            self->probe();
        }
    });
}

void LYWindowHistory::observe(const LYRunningApplication &application) {
    // After a failed creation observer_ is null, so the next probe tries again even for the same
    // application.
    if (application.pid == observedPID_ && observer_)
        return;
    removeObserver();
    if (application.pid == LYPlatform().workspace().processIdentifier()) {
        // Own focus changes arrive as key-window notices.
        scheduleFallback(NotifiedInterval);
        return;
    }
    Accessibility &ax = LYPlatform().accessibility();
    std::unique_ptr<LYAXObserver> observer =
        WHApp(application) ? ax.createObserver(application.pid, nullptr) : nullptr;
    if (!observer) {
        scheduleFallback(PollingInterval);
        return;
    }
    observedPID_ = application.pid;
    // Each observer gets its own context, so clearing the old one's owner cannot silence the new
    // one.
    context_ = std::make_shared<WHContext>(WHContext{this});
    observer->onNotification = [context = context_](const LYAXElement &, const QString &) {
        if (LYWindowHistory *owner = context->owner)
            owner->probe();
    };
    const LYAXElement element = ax.applicationElement(application.pid);
    ax.setMessagingTimeout(element, ObservedTimeout);
    // Both notices are requested even if the first fails. One is enough for slow polling; with
    // neither the observer is kept, and the 0.5 s timer does the work.
    const bool focusAdded =
        observer->addNotification(element, QStringLiteral("AXFocusedWindowChanged")) == LYAXErrorSuccess;
    const bool mainAdded =
        observer->addNotification(element, QStringLiteral("AXMainWindowChanged")) == LYAXErrorSuccess;
    observer_ = std::move(observer);
    scheduleFallback(focusAdded || mainAdded ? NotifiedInterval : PollingInterval);
}

void LYWindowHistory::scheduleFallback(double interval) {
    // start() sets started_ before it calls this; in the other order no timer would be made.
    if (!started_)
        return;
    // Repeated probes of the program's own windows ask for the same interval each time, and
    // restarting the timer would keep putting off its next tick.
    if (timer_ && timer_->isValid() && std::abs(timer_->interval() - interval) < 0.01)
        return;
    if (timer_)
        timer_->invalidate();
    timer_ = LYTimer::scheduled(interval, true, weakly([](LYWindowHistory &self) { self.probe(); }),
                                interval * ToleranceShare);
}

void LYWindowHistory::removeObserver() {
    if (context_)
        context_->owner = nullptr;
    context_.reset();
    observedPID_ = 0;
    observer_.reset();
}

void LYWindowHistory::readApplication(const LYRunningApplication &application, ReadCompletion completion) {
    if (!WHApp(application) || !sessionAvailable_ || !WHSession()) {
        completion(std::nullopt);
        return;
    }
    const qint32 pid = application.pid;
    // A missing launch date counts as 0 here and in the check after the read, so such a process
    // still matches itself.
    const double launch = application.launchDate.value_or(0);
    const QString bundle = application.bundleIdentifier;
    if (pid == LYPlatform().workspace().processIdentifier()) {
        QWidget *window = QApplication::activeWindow();
        // With no active window, or one that does not qualify, the main window stands in; if that
        // does not qualify either, the record is empty. The completion runs before this function
        // returns.
        if (!LYIsSwitchableLocalWindow(window))
            window = QYMainWindow();
        completion(LYIsSwitchableLocalWindow(window)
                       ? std::optional(WindowUseRecord{pid, launch, QYOwnWindowNumber(window), bundle, {}})
                       : std::nullopt);
        return;
    }
    // The values are copied because application is the caller's reference. On the queue self is
    // merely carried along; its members are read back on main.
    queue_->async([alive = std::weak_ptr<int>(alive_), self = this, pid, launch, bundle,
                   completion = std::move(completion)] {
        const std::optional<WindowUseRecord> record = readFocusedWindow(pid, launch, bundle);
        LYMainAsync([alive, self, pid, launch, bundle, record, completion] {
            // Dropped when the history stopped or lost its session, or the
            // process ended or was replaced meanwhile.
            const std::optional<LYRunningApplication> now = LYPlatform().workspace().runningApplication(pid);
            // alive comes first because the operands after it read self. The completion is called
            // even when the history is gone, so it has to make its own check.
            const bool current = alive.lock() && self->started_ && self->sessionAvailable_ && WHSession() &&
                                 now && now->bundleIdentifier == bundle &&
                                 std::abs(now->launchDate.value_or(0) - launch) < LaunchTolerance;
            completion(current ? record : std::nullopt);
        });
    });
}

// Does not look at busy_, so it can be asked while a probe's read is outstanding; the serial queue
// runs the two one after the other.
void LYWindowHistory::snapshotForApplication(const LYRunningApplication &application,
                                             SnapshotCompletion completion) {
    const quint64 generation = generation_;
    const qint32 pid = application.pid;
    readApplication(application,
                    [alive = std::weak_ptr<int>(alive_), self = this, generation, pid,
                     completion = std::move(completion)](const std::optional<WindowUseRecord> &record) {
                        if (!alive.lock()) {
                            // The list went with the history, so the caller gets an empty one.
                            completion({}, std::nullopt);
                            return;
                        }
                        if (generation != self->generation_) {
                            // A changed generation puts the fresh record in doubt but not the
                            // list, which is still handed over.
                            completion(self->recent_, std::nullopt);
                            return;
                        }
                        const std::optional<LYRunningApplication> front = frontmost();
                        // A window of an application that has lost the front is neither moved up
                        // the list nor reported as current.
                        if (front && front->pid == pid) {
                            WHRemember(self->recent_, record);
                            completion(self->recent_, record);
                            return;
                        }
                        completion(self->recent_, std::nullopt);
                    });
}
