/*
 * Keeps a simulated stream of input events in one shared State, which ports, run-loop sources and
 * monitors reach through weak pointers, so they may outlive the stream and then do nothing. A tap
 * receives events once its port is enabled and its source is on a loop, in either order. inject()
 * first updates the pointer or modifiers, the buttons and the key time, then offers the event to
 * the live taps, the hot-key route, the recorders and the monitors, stopping early when a tap or
 * hot key takes it. Ports and sources end their changes in record(), whose history shows when no
 * active tap was live.
 */
#include "platform/sim/SimEventTap.h"

#include "base/Dispatch.h"
#include "base/LYRunLoop.h"

#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <vector>

struct SimEventTap::State {
    struct Tap {
        LYEventTapOptions options = LYEventTapOptions::Default;
        quint64 mask = 0;
        LYEventTapCallback callback;
        bool enabled = false;
        bool valid = true;
        bool onLoop = false;              // on the main loop
        // Weak, so a tap does not keep its loop alive. When the loop goes away the tap stops being
        // live with no call made here, and the history learns of it at the next record().
        std::weak_ptr<LYRunLoop> ownLoop; // or on a thread's own loop
        // Copied from the stream's setting when the tap is made; changing that setting later
        // leaves this tap as it was.
        bool enablingRefused = false;
    };
    // The count of live active taps from this uptime until the next entry.
    struct Change {
        double uptime = 0;
        int enabledTaps = 0;
    };

    // Taps may be made and changed on any thread (a listening tap on a
    // thread's own loop); the rest of the state is the main thread's.
    mutable std::recursive_mutex mutex;
    // Numbers only rise and are not reused: walking backwards gives newest first, and a number
    // held in a snapshot cannot come to mean another tap.
    std::map<quint64, Tap> taps; // by creation number; released taps are erased
    quint64 nextTap = 1;
    int created = 0;
    bool creationRefused = false;
    bool trusted = true;
    bool sourceRefused = false;
    bool enablingRefused = false;
    quint64 flags = 0;
    std::optional<QPointF> pointer = QPointF();
    std::atomic<quint64> changes = 0; // of the pointer and the held modifiers
    std::set<qint64> buttons;         // held now
    std::optional<double> lastKeyDown;
    std::function<bool(const InputEvent &)> hotKeyRoute;
    std::function<bool(const InputEvent &)> ownWindowRoute;
    std::function<void(const std::optional<QPointF> &)> pointerObserver;
    struct Monitor {
        bool local = false;
        quint64 mask = 0;
        LYEventMonitor::Handler handler;
    };
    std::map<quint64, Monitor> monitors; // by creation number; removed ones are erased
    quint64 nextMonitor = 1;
    std::vector<std::weak_ptr<QList<InputEvent>>> records; // of the delivered events, while held
    int missed = 0;
    std::vector<Change> history;

    // Setting the same flags again does not count as a change.
    void setFlags(quint64 held) {
        if (flags != held)
            ++changes;
        flags = held;
    }

    static bool live(const Tap &tap) { return tap.valid && tap.enabled && (tap.onLoop || onOwnLoop(tap)); }
    static bool onOwnLoop(const Tap &tap) { return !tap.ownLoop.expired(); }

    // Listening taps are left out, since they cannot hold an event back.
    int enabledActive() const {
        std::lock_guard lock(mutex);
        int count = 0;
        for (const auto &[id, tap] : taps)
            if (live(tap) && tap.options == LYEventTapOptions::Default)
                ++count;
        return count;
    }

    // Called after every change of a tap's state.
    void record() {
        // Callers often hold the mutex already, and enabledActive() takes it once more, which is
        // why it must be recursive.
        std::lock_guard lock(mutex);
        const int count = enabledActive();
        // Only a different count makes an entry, so the last entry tells the present count. The
        // first call makes one even for a count of 0.
        if (history.empty() || history.back().enabledTaps != count)
            history.push_back({LYUptime(), count});
    }

    // The count rises only when the place differs, but the observer is told on every call. The new
    // place is stored first, so an observer that asks for the pointer gets it.
    void movePointer(const std::optional<QPointF> &location) {
        if (pointer != location)
            ++changes;
        pointer = location;
        if (pointerObserver)
            pointerObserver(location);
    }

    // Each monitor of the event's side once; a handler may add or remove monitors.
    void monitor(const InputEvent &event) {
        // Without a route the event counts as another application's and goes to the global
        // monitors.
        const bool local = ownWindowRoute && ownWindowRoute(event);
        std::vector<quint64> ids;
        for (const auto &[id, entry] : monitors)
            ids.push_back(id);
        for (quint64 id : ids) {
            // Looked up again because an earlier handler may have removed this monitor; one added
            // meanwhile is not in the snapshot and waits for the next event.
            auto it = monitors.find(id);
            if (it == monitors.end() || it->second.local != local ||
                !(it->second.mask & LYEventMaskBit(event.type)))
                continue;
            // A copy, because a handler that removes its own monitor would otherwise destroy
            // itself while running.
            const LYEventMonitor::Handler handler = it->second.handler;
            handler(event);
        }
    }

    Tap *find(quint64 id) {
        auto it = taps.find(id);
        return it == taps.end() ? nullptr : &it->second;
    }

    // Disables the live taps in one step, then tells each of them. The record is made after the
    // loop, so two active taps falling together give one entry, from 2 to 0. The notices go out
    // after the lock is released, whatever the taps' masks, and a callback may enable its tap
    // again, which adds a further entry.
    void disableAll(quint32 notice) {
        std::vector<quint64> hit;
        {
            std::lock_guard lock(mutex);
            for (auto &[id, tap] : taps)
                if (live(tap)) {
                    tap.enabled = false;
                    hit.push_back(id);
                }
            record();
        }
        InputEvent event;
        event.type = notice;
        for (quint64 id : hit)
            deliver(id, event);
    }

    // Calls the tap's callback, unlocked: on this thread for a tap on the
    // main loop, later on its own thread for one on a thread's loop. Answers
    // the callback's answer, or the event itself when it went elsewhere.
    const InputEvent *deliver(quint64 id, const InputEvent &event) {
        std::unique_lock lock(mutex);
        Tap *tap = find(id);
        // A tap released meanwhile lets the event through.
        if (!tap)
            return &event;
        const LYEventTapCallback callback = tap->callback; // the tap may be released inside
        if (const std::shared_ptr<LYRunLoop> loop = tap->ownLoop.lock()) {
            lock.unlock();
            // The callback and event are captured by value, since both the tap and the caller's
            // event may be gone when the loop runs this. The callback's answer is dropped.
            loop->perform([callback, event] { callback(event.type, &event); });
            return &event;
        }
        lock.unlock();
        return callback(event.type, &event);
    }
};

namespace {

// The tap's place on a loop. Destroying it takes the tap off its loop, so the owner must hold it
// for as long as events are wanted.
class SimEventTapSource : public LYEventTapSource {
  public:
    SimEventTapSource(std::weak_ptr<SimEventTap::State> state, quint64 id)
        : state_(std::move(state)), id_(id) {}
    ~SimEventTapSource() override { removeFromMainLoop(); }

    void addToMainLoop() override { setOnLoop(true, {}); }
    void removeFromMainLoop() override { setOnLoop(false, {}); }
    void addToRunLoop(const std::shared_ptr<LYRunLoop> &loop) override { setOnLoop(false, loop); }
    void removeFromRunLoop() override { setOnLoop(false, {}); }

  private:
    // Sets both places together, so a tap is on the main loop, on one thread's loop or on neither,
    // but not on two. Passing false and no loop removes it from either.
    void setOnLoop(bool main, const std::shared_ptr<LYRunLoop> &own) {
        // Taken before the lock, so that the mutex outlives the guard even if the stream is
        // destroyed meanwhile.
        auto state = state_.lock();
        if (!state)
            return;
        std::lock_guard lock(state->mutex);
        if (auto *tap = state->find(id_)) {
            tap->onLoop = main;
            tap->ownLoop = own;
            state->record();
        }
    }

    std::weak_ptr<SimEventTap::State> state_;
    quint64 id_;
};

// Owns the tap's entry in the state: destroying the port releases the tap, and the record made
// then shows a gap if it was the last live active one.
class SimEventTapPort : public LYEventTapPort {
  public:
    SimEventTapPort(std::weak_ptr<SimEventTap::State> state, quint64 id)
        : state_(std::move(state)), id_(id) {}
    ~SimEventTapPort() override {
        if (auto state = state_.lock()) {
            std::lock_guard lock(state->mutex);
            state->taps.erase(id_);
            state->record();
        }
    }

    void setEnabled(bool enabled) override {
        with([&](SimEventTap::State::Tap &tap) {
            // A refusal is silent; the caller finds out through isEnabled(). An invalidated tap
            // cannot be enabled again.
            tap.enabled = enabled && tap.valid && !tap.enablingRefused;
        });
    }
    bool isEnabled() const override {
        // Stays false when the tap or the whole stream is gone, as with() then skips the function.
        bool enabled = false;
        with([&](SimEventTap::State::Tap &tap) { enabled = tap.enabled; });
        return enabled;
    }
    bool isValid() const override {
        bool valid = false;
        with([&](SimEventTap::State::Tap &tap) { valid = tap.valid; });
        return valid;
    }
    void invalidate() override {
        with([](SimEventTap::State::Tap &tap) {
            tap.valid = false;
            tap.enabled = false;
        });
    }
    std::unique_ptr<LYEventTapSource> createRunLoopSource(int) override {
        auto state = state_.lock();
        if (!state)
            return nullptr;
        std::lock_guard lock(state->mutex);
        // The refusal is read at this call, not when the tap was made.
        if (state->sourceRefused || !state->find(id_))
            return nullptr;
        return std::make_unique<SimEventTapSource>(state_, id_);
    }

  private:
    // Runs the function on the tap under the lock, then records. Using it for mere reads is
    // harmless, as an unchanged count adds no entry.
    template <typename Fn> void with(Fn fn) const {
        auto state = state_.lock();
        if (!state)
            return;
        std::lock_guard lock(state->mutex);
        if (auto *tap = state->find(id_)) {
            fn(*tap);
            state->record();
        }
    }

    std::weak_ptr<SimEventTap::State> state_;
    quint64 id_;
};

class SimEventMonitor : public LYEventMonitor {
  public:
    SimEventMonitor(std::weak_ptr<SimEventTap::State> state, quint64 id)
        : state_(std::move(state)), id_(id) {}
    ~SimEventMonitor() override {
        // Takes no lock: monitors belong to the main thread, so they must be destroyed there.
        if (auto state = state_.lock())
            state->monitors.erase(id_);
    }

  private:
    std::weak_ptr<SimEventTap::State> state_;
    quint64 id_;
};

std::unique_ptr<LYEventMonitor> addMonitor(const std::shared_ptr<SimEventTap::State> &state, bool local,
                                           quint64 mask, LYEventMonitor::Handler handler) {
    const quint64 id = state->nextMonitor++;
    state->monitors[id] = {local, mask, std::move(handler)};
    return std::make_unique<SimEventMonitor>(state, id);
}

bool isKeyboard(quint32 type) {
    return type == LYEventKeyDown || type == LYEventKeyUp || type == LYEventFlagsChanged;
}

// The session's state changes as the event enters the stream, before any tap.
void recordButtonsAndKeys(SimEventTap::State &state, const InputEvent &event) {
    switch (event.type) {
    case LYEventLeftMouseDown:
        state.buttons.insert(0);
        break;
    case LYEventLeftMouseUp:
        state.buttons.erase(0);
        break;
    case LYEventRightMouseDown:
        state.buttons.insert(1);
        break;
    case LYEventRightMouseUp:
        state.buttons.erase(1);
        break;
    case LYEventOtherMouseDown:
        state.buttons.insert(event.buttonNumber);
        break;
    case LYEventOtherMouseUp:
        state.buttons.erase(event.buttonNumber);
        break;
    case LYEventKeyDown:
        state.lastKeyDown = LYUptime();
        break;
    default:
        break;
    }
}

} // namespace

SimEventTap::SimEventTap() : state_(std::make_shared<State>()) {}

SimEventTap::~SimEventTap() = default;

// Location and placement are ignored: the newest tap always comes first. Null means that creation
// is refused or trust is missing; taps made before trust was withdrawn carry on.
std::unique_ptr<LYEventTapPort> SimEventTap::createTap(LYEventTapLocation, LYEventTapPlacement,
                                                       LYEventTapOptions options, quint64 eventMask,
                                                       LYEventTapCallback callback) {
    std::lock_guard lock(state_->mutex);
    if (state_->creationRefused || !state_->trusted)
        return nullptr;
    const quint64 id = state_->nextTap++;
    // Starts disabled and on no loop, so it is not live yet and the history needs no entry.
    State::Tap &tap = state_->taps[id];
    tap.options = options;
    tap.mask = eventMask;
    tap.callback = std::move(callback);
    tap.enablingRefused = state_->enablingRefused;
    ++state_->created;
    return std::make_unique<SimEventTapPort>(state_, id);
}

quint64 SimEventTap::combinedSessionFlags() {
    return state_->flags;
}

void SimEventTap::setCreationRefused(bool refused) {
    std::lock_guard lock(state_->mutex);
    state_->creationRefused = refused;
}

void SimEventTap::setTrusted(bool trusted) {
    std::lock_guard lock(state_->mutex);
    state_->trusted = trusted;
}

std::optional<QPointF> SimEventTap::pointerLocation() {
    return state_->pointer;
}

bool SimEventTap::mouseButtonDown(qint64 button) {
    return state_->buttons.contains(button);
}

double SimEventTap::secondsSinceLastKeyDown() {
    // Infinity before the first key down, so a test for "at least so long ago" holds.
    return state_->lastKeyDown ? LYUptime() - *state_->lastKeyDown : std::numeric_limits<double>::infinity();
}

void SimEventTap::setPointerLocation(const std::optional<QPointF> &location) {
    state_->movePointer(location);
}

std::unique_ptr<LYEventMonitor> SimEventTap::addGlobalMonitor(quint64 mask, LYEventMonitor::Handler handler) {
    return addMonitor(state_, false, mask, std::move(handler));
}

std::unique_ptr<LYEventMonitor> SimEventTap::addLocalMonitor(quint64 mask, LYEventMonitor::Handler handler) {
    return addMonitor(state_, true, mask, std::move(handler));
}

void SimEventTap::setOwnWindowRoute(std::function<bool(const InputEvent &event)> route) {
    state_->ownWindowRoute = std::move(route);
}

void SimEventTap::setPointerObserver(std::function<void(const std::optional<QPointF> &location)> observer) {
    state_->pointerObserver = std::move(observer);
}

int SimEventTap::monitorCount() const {
    return int(state_->monitors.size());
}

void SimEventTap::setHotKeyRoute(std::function<bool(const InputEvent &event)> route) {
    state_->hotKeyRoute = std::move(route);
}

void SimEventTap::setSourceCreationRefused(bool refused) {
    std::lock_guard lock(state_->mutex);
    state_->sourceRefused = refused;
}

void SimEventTap::setEnablingRefused(bool refused) {
    std::lock_guard lock(state_->mutex);
    state_->enablingRefused = refused;
}

void SimEventTap::setModifierFlags(quint64 flags) {
    state_->setFlags(flags);
}

quint64 SimEventTap::changeCount() const {
    return state_->changes;
}

std::optional<InputEvent> SimEventTap::inject(InputEvent event) {
    // An uptime of 2.5 seconds becomes 2500000000 nanoseconds.
    if (event.timestamp == 0)
        event.timestamp = quint64(LYUptime() * 1e9);
    // A keyboard event replaces the held modifiers whole, so a key down with no flags clears them.
    // These changes stand even if a tap then swallows the event.
    if (isKeyboard(event.type))
        state_->setFlags(event.flags);
    else
        state_->movePointer(event.location);
    recordButtonsAndKeys(*state_, event);

    // Counted whatever the event's type or the taps' masks.
    if (state_->enabledActive() == 0)
        ++state_->missed;
    // Newest first; a callback may make or release taps, so walk a snapshot
    // and look each one up again before calling it.
    std::vector<quint64> order;
    {
        std::lock_guard lock(state_->mutex);
        for (auto it = state_->taps.rbegin(); it != state_->taps.rend(); ++it)
            order.push_back(it->first);
    }
    for (quint64 id : order) {
        bool active = false;
        {
            std::lock_guard lock(state_->mutex);
            // Checked afresh for each tap, so one that an earlier callback disabled or released is
            // passed over.
            const State::Tap *tap = state_->find(id);
            if (!tap || !State::live(*tap) || !(tap->mask & LYEventMaskBit(event.type)))
                continue;
            // Only such a tap can swallow the event: a listening tap's answer has no say, and a
            // tap on its own loop has not answered yet.
            active = tap->options == LYEventTapOptions::Default && tap->onLoop;
        }
        // deliver() comes first in the condition so that listening taps are called too. The answer
        // is only tested for null; the next tap gets the same event.
        if (!state_->deliver(id, event) && active)
            return std::nullopt;
    }
    if (state_->hotKeyRoute && state_->hotKeyRoute(event))
        return std::nullopt;
    // Dropping the lists nobody holds any more lets the loop below use lock() without a null
    // check.
    std::erase_if(state_->records, [](const auto &record) { return record.expired(); });
    for (const auto &record : state_->records)
        record.lock()->append(event);
    state_->monitor(event);
    return event;
}

std::shared_ptr<const QList<InputEvent>> SimEventTap::recordDelivered() {
    auto record = std::make_shared<QList<InputEvent>>();
    state_->records.push_back(record);
    return record;
}

LYEventTapCallback SimEventTap::activeCallback() const {
    std::lock_guard lock(state_->mutex);
    for (auto it = state_->taps.rbegin(); it != state_->taps.rend(); ++it)
        if (State::live(it->second) && it->second.options == LYEventTapOptions::Default)
            return it->second.callback;
    return {};
}

// Callbacks of main-loop taps run before this returns, so a tap may already be enabled again by
// then.
void SimEventTap::disableTapsByTimeout() {
    state_->disableAll(LYEventTapDisabledByTimeout);
}

void SimEventTap::disableTapsByUserInput() {
    state_->disableAll(LYEventTapDisabledByUserInput);
}

// Unlike the disabling calls, this sends no notice. The taps still count as unreleased until their
// ports are destroyed.
void SimEventTap::killPorts() {
    std::lock_guard lock(state_->mutex);
    for (auto &[id, tap] : state_->taps) {
        tap.valid = false;
        tap.enabled = false;
    }
    state_->record();
}

int SimEventTap::tapsCreated() const {
    std::lock_guard lock(state_->mutex);
    return state_->created;
}

int SimEventTap::enabledTapCount() const {
    return state_->enabledActive();
}

int SimEventTap::unreleasedTapCount() const {
    std::lock_guard lock(state_->mutex);
    return int(state_->taps.size());
}

int SimEventTap::injectionsWithoutTap() const {
    return state_->missed;
}

qsizetype SimEventTap::mark() const {
    std::lock_guard lock(state_->mutex);
    // The entry before the mark holds the count in force at the mark.
    return qsizetype(state_->history.size());
}

// With counts 0, 1 the mark is 2 and entry 1 gives the count then, 1; a later 0 at entry 2 makes
// the answer false. A mark of 0 has no entry before it and answers false.
bool SimEventTap::enabledTapThroughout(qsizetype since) const {
    std::lock_guard lock(state_->mutex);
    const auto &history = state_->history;
    if (since == 0 || since > qsizetype(history.size()) || history[since - 1].enabledTaps == 0)
        return false;
    for (auto i = std::size_t(since); i < history.size(); ++i)
        if (history[i].enabledTaps == 0)
            return false;
    return true;
}

QList<double> SimEventTap::gapsSince(qsizetype since) const {
    std::lock_guard lock(state_->mutex);
    QList<double> gaps;
    const auto &history = state_->history;
    for (auto i = std::size_t(std::max<qsizetype>(since, 0)); i < history.size(); ++i)
        if (history[i].enabledTaps == 0)
            gaps.append(history[i].uptime);
    return gaps;
}
