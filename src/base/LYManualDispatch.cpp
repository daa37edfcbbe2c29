#include "base/LYManualDispatch.h"

#include "base/LYQtDispatch.h"
#include "base/LYTimerBase.h"

#include <QtGlobal>
#include <algorithm>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace {

class ManualQueue;
class ManualSlot;

// A turn of main that keeps queueing work forever is a fault of the code under
// test; stop it instead of hanging the test run.
constexpr int kMaximumTurns = 100000;

// The engine has no locks: work from another thread would race with the test.
void requireTestThread() {
    if (!LYQtDispatch::onApplicationThread())
        qFatal("LYManualDispatch is driven from the test's thread only");
}

} // namespace

struct LYManualDispatch::State {
    // Due uptime, then the order of queueing.
    using Key = std::pair<double, quint64>;
    struct Item {
        LYBlock fn;                         // a post or an after
        std::shared_ptr<LYTimerBase> timer; // or an armed timer
        bool post = false;
        ManualSlot *slot = nullptr; // or an armed slot, whose node this is
    };
    using Schedule = std::map<Key, Item>;

    double uptime;
    double wallTime;
    double asleep = 0; // seconds the machine slept: the suspend-aware clock is uptime plus these
    quint64 nextSeq = 0;
    Schedule main;
    std::map<Key, LYBlock> global; // work of the global queue, by due time
    std::vector<ManualQueue *> queues;
    // What runs on the test's thread, innermost last: a queue being drained or
    // synced, or nullptr for a hop back to main from inside one.
    std::vector<const void *> running;
    bool stopped = false;

    Key add(double due, Item item) {
        const Key key{due, nextSeq++};
        main.emplace(key, std::move(item));
        return key;
    }

    void runAs(const void *context, const LYBlock &fn) {
        running.push_back(context);
        fn();
        running.pop_back();
    }

    std::optional<double> nextGlobalDue() const {
        return global.empty() ? std::nullopt : std::optional(global.begin()->first.first);
    }

    // Runs the first global item, off main; the caller moved the clocks to it.
    void runFirstGlobal() {
        const LYBlock fn = std::move(global.extract(global.begin()).mapped());
        runAs(&global, fn);
    }

    int runDueGlobal() {
        int ran = 0;
        while (!global.empty() && global.begin()->first.first <= uptime) {
            runFirstGlobal();
            ++ran;
        }
        return ran;
    }
};

namespace {

class ManualQueue final : public LYSerialQueue::Impl {
  public:
    ManualQueue(const QString &label, std::shared_ptr<LYManualDispatch::State> state)
        : Impl(label), state_(std::move(state)) {
        state_->queues.push_back(this);
    }

    ~ManualQueue() override { std::erase(state_->queues, this); }

    void async(LYBlock fn) override {
        requireTestThread();
        jobs_.push_back(std::move(fn));
    }

    // Inline as this queue, after the work queued before it.
    void sync(LYBlock fn) override {
        state_->runAs(this, [&] {
            for (auto earlier = jobs_.size(); earlier > 0 && !jobs_.empty(); --earlier)
                takeJob()();
            fn();
        });
    }

    bool isCurrent() const override {
        return LYQtDispatch::onApplicationThread() && !state_->running.empty() &&
               state_->running.back() == this;
    }

    int pendingCount() const { return int(jobs_.size()); }

    LYBlock takeJob() {
        LYBlock job = std::move(jobs_.front());
        jobs_.pop_front();
        return job;
    }

  private:
    std::shared_ptr<LYManualDispatch::State> state_;
    std::deque<LYBlock> jobs_;
};

// The slot owns the one node it occupies in the main schedule: arming moves
// the node in under a new key, cancelling or firing hands it back, so the
// schedule never allocates for it.
class ManualSlot final : public LYMainSlot::Impl {
  public:
    ManualSlot(LYBlock fn, std::shared_ptr<LYManualDispatch::State> state)
        : Impl(std::move(fn)), state_(std::move(state)) {
        LYManualDispatch::State::Schedule made;
        made.emplace(LYManualDispatch::State::Key{},
                     LYManualDispatch::State::Item{nullptr, nullptr, false, this});
        node_ = made.extract(made.begin());
    }

    ~ManualSlot() override { cancel(); }

    void armAfter(double seconds) override { arm(state_->uptime + std::max(seconds, 0.0), false); }
    void armAsync() override { arm(state_->uptime, true); }

    void cancel() override {
        if (armed_)
            taken(state_->main.extract(position_));
    }

    bool isArmed() const override { return armed_; }

    // The engine took the slot out of the main schedule (to run it, or for
    // good as it goes away).
    void taken(LYManualDispatch::State::Schedule::node_type node) {
        node_ = std::move(node);
        armed_ = false;
    }

  private:
    void arm(double due, bool post) {
        cancel();
        node_.key() = {due, state_->nextSeq++};
        node_.mapped().post = post;
        position_ = state_->main.insert(std::move(node_)).position;
        armed_ = true;
    }

    std::shared_ptr<LYManualDispatch::State> state_;
    LYManualDispatch::State::Schedule::node_type node_;    // while not armed
    LYManualDispatch::State::Schedule::iterator position_; // while armed
    bool armed_ = false;
};

class ManualTimer final : public LYTimerBase {
  public:
    ManualTimer(double interval, bool repeats, LYBlock fn, double tolerance,
                const std::shared_ptr<LYManualDispatch::State> &state)
        : LYTimerBase(interval, repeats, std::move(fn), tolerance, state->uptime), state_(state) {}

    void start() { arm(); }
    // The engine took the timer out of the main schedule to fire it.
    void taken() { key_.reset(); }

  protected:
    double now() const override {
        const auto state = state_.lock();
        return state ? state->uptime : 0;
    }

    void arm() override {
        disarm();
        if (const auto state = state_.lock())
            key_ = state->add(fireDate(), {nullptr, shared_from_this()});
    }

    void disarm() override {
        const auto state = state_.lock();
        if (state && key_)
            state->main.erase(*key_);
        key_.reset();
    }

  private:
    std::weak_ptr<LYManualDispatch::State> state_;
    std::optional<LYManualDispatch::State::Key> key_;
};

} // namespace

LYManualDispatch::LYManualDispatch(double uptime, double wallTime) : state_(std::make_shared<State>()) {
    state_->uptime = uptime;
    state_->wallTime = wallTime;
    install(this);
}

LYManualDispatch::~LYManualDispatch() {
    if (&current() == this)
        install(nullptr);
    state_->global.clear();
    for (auto it = state_->main.begin(); it != state_->main.end();) {
        ManualSlot *slot = it->second.slot;
        const auto next = std::next(it);
        if (slot)
            slot->taken(state_->main.extract(it));
        it = next;
    }
    State::Schedule left;
    left.swap(state_->main);
    for (const auto &[key, item] : left)
        if (item.timer)
            item.timer->invalidate();
}

void LYManualDispatch::moveClocksTo(double uptime) {
    if (uptime <= state_->uptime)
        return;
    state_->wallTime += uptime - state_->uptime;
    state_->uptime = uptime;
}

void LYManualDispatch::advance(double seconds) {
    const double target = state_->uptime + std::max(seconds, 0.0);
    runUntilIdle();
    // After runUntilIdle everything left is due later than now.
    for (;;) {
        std::optional<double> next = state_->nextGlobalDue();
        if (!state_->main.empty() && (!next || state_->main.begin()->first.first < *next))
            next = state_->main.begin()->first.first;
        if (!next || *next > target)
            break;
        moveClocksTo(*next);
        runUntilIdle();
    }
    moveClocksTo(target);
}

void LYManualDispatch::advanceWall(double seconds) {
    state_->wallTime += seconds;
}

void LYManualDispatch::sleepMachine(double seconds) {
    state_->wallTime += std::max(seconds, 0.0);
    state_->asleep += std::max(seconds, 0.0);
}

int LYManualDispatch::runMainTurn() {
    State &state = *state_;
    const double now = state.uptime;
    int ran = state.runDueGlobal();
    const quint64 turnStart = state.nextSeq;
    for (;;) {
        // Work queued during the turn may sort before older due work (a fire
        // date set into the past), so look past it.
        auto it = std::find_if(state.main.begin(), state.main.end(), [&](const auto &entry) {
            return entry.first.first > now || entry.first.second < turnStart;
        });
        if (it == state.main.end() || it->first.first > now)
            return ran;
        auto node = state.main.extract(it);
        ++ran;
        if (ManualSlot *slot = node.mapped().slot) {
            slot->taken(std::move(node));
            slot->fn(); // may destroy the slot
            continue;
        }
        State::Item item = std::move(node.mapped());
        if (item.timer) {
            static_cast<ManualTimer &>(*item.timer).taken();
            item.timer->fire();
        } else {
            item.fn();
        }
    }
}

int LYManualDispatch::runUntilIdle() {
    int ran = 0;
    for (int turn = 0; turn < kMaximumTurns; ++turn) {
        const int turnRan = runMainTurn();
        if (turnRan == 0)
            return ran;
        ran += turnRan;
    }
    qFatal("LYManualDispatch: main never became idle (work keeps queueing work)");
}

int LYManualDispatch::drain(const QString &label) {
    int ran = 0;
    for (;;) {
        const auto queue =
            std::find_if(state_->queues.begin(), state_->queues.end(),
                         [&](const ManualQueue *q) { return q->label == label && q->pendingCount() > 0; });
        if (queue == state_->queues.end())
            return ran;
        // The job may destroy its queue: only the pointer stays on the stack.
        state_->runAs(*queue, (*queue)->takeJob());
        ++ran;
    }
}

int LYManualDispatch::pendingCount(const QString &label) const {
    int count = 0;
    for (const ManualQueue *queue : state_->queues)
        if (queue->label == label)
            count += queue->pendingCount();
    return count;
}

std::optional<double> LYManualDispatch::nextFireDate() const {
    for (const auto &[key, item] : state_->main)
        if (!item.post)
            return key.first;
    return std::nullopt;
}

int LYManualDispatch::timerCount() const {
    return int(std::count_if(state_->main.begin(), state_->main.end(),
                             [](const auto &entry) { return entry.second.timer != nullptr; }));
}

void LYManualDispatch::mainAsync(LYBlock fn) {
    requireTestThread();
    state_->add(state_->uptime, {std::move(fn), nullptr, true});
}

void LYManualDispatch::mainAfter(double seconds, LYBlock fn) {
    requireTestThread();
    state_->add(state_->uptime + std::max(seconds, 0.0), {std::move(fn), nullptr, false});
}

void LYManualDispatch::globalAsync(LYBlock fn) {
    globalAfter(0, std::move(fn));
}

void LYManualDispatch::globalAfter(double seconds, LYBlock fn) {
    requireTestThread();
    state_->global.emplace(State::Key{state_->uptime + std::max(seconds, 0.0), state_->nextSeq++},
                           std::move(fn));
}

int LYManualDispatch::globalCount() const {
    return int(state_->global.size());
}

bool LYManualDispatch::mainSync(LYBlock fn) {
    if (isMainThread()) {
        fn();
        return true;
    }
    requireTestThread();
    if (state_->stopped)
        return false;
    state_->runAs(nullptr, fn);
    return true;
}

bool LYManualDispatch::isMainThread() const {
    return LYQtDispatch::onApplicationThread() &&
           (state_->running.empty() || state_->running.back() == nullptr);
}

double LYManualDispatch::uptime() const {
    return state_->uptime;
}

double LYManualDispatch::wallTime() const {
    return state_->wallTime;
}

double LYManualDispatch::suspendAwareTime() const {
    return state_->uptime + state_->asleep;
}

void LYManualDispatch::queueSleep(double seconds) {
    if (seconds > 0)
        moveClocksTo(state_->uptime + seconds);
}

bool LYManualDispatch::waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &,
                                 double seconds, const std::function<bool()> &ready) {
    requireTestThread();
    const double deadline = state_->uptime + std::max(seconds, 0.0);
    while (!ready()) {
        const std::optional<double> next = state_->nextGlobalDue();
        if (!next || *next > deadline) {
            moveClocksTo(deadline);
            return ready();
        }
        moveClocksTo(*next);
        lock.unlock();
        state_->runFirstGlobal();
        lock.lock();
    }
    return true;
}

void LYManualDispatch::shutdown() {
    state_->stopped = true;
}

std::shared_ptr<LYTimer> LYManualDispatch::scheduleTimer(double interval, bool repeats, LYBlock fn,
                                                         double tolerance) {
    auto timer = std::make_shared<ManualTimer>(interval, repeats, std::move(fn), tolerance, state_);
    timer->start();
    return timer;
}

std::unique_ptr<LYSerialQueue::Impl> LYManualDispatch::makeQueue(const QString &label) {
    return std::make_unique<ManualQueue>(label, state_);
}

std::unique_ptr<LYMainSlot::Impl> LYManualDispatch::makeMainSlot(LYBlock fn) {
    return std::make_unique<ManualSlot>(std::move(fn), state_);
}
