/*
 * Forwards the free functions to whichever engine is current at the moment of the call, while
 * queues and main slots keep the Impl their engine made at construction. Semaphores and groups
 * hold their counts under their own mutex and leave just the blocking to the engine. Calls that
 * would break the main-thread rules end in qFatal.
 */
#include "base/Dispatch.h"

#include "base/LYQtDispatch.h"

#include <QtGlobal>
#include <atomic>

namespace {

// Null stands for the Qt engine. The release store pairs with the acquire load in current(), so a
// thread that sees the pointer also sees the engine fully constructed.
std::atomic<LYDispatchEngine *> installedEngine{nullptr};

// The program's engine lives for the whole process: queues and timers made
// during static destruction still find it.
LYDispatchEngine &qtEngine() {
    // Made at the first call that finds no installed engine; concurrent first calls wait for the
    // one construction.
    static LYQtDispatch *engine = new LYQtDispatch;
    return *engine;
}

} // namespace

LYDispatchEngine &LYDispatchEngine::current() {
    LYDispatchEngine *engine = installedEngine.load(std::memory_order_acquire);
    return engine ? *engine : qtEngine();
}

void LYDispatchEngine::install(LYDispatchEngine *engine) {
    installedEngine.store(engine, std::memory_order_release);
}

void LYMainAsync(LYBlock fn) {
    LYDispatchEngine::current().mainAsync(std::move(fn));
}

void LYMainAfter(double seconds, LYBlock fn) {
    LYDispatchEngine::current().mainAfter(seconds, std::move(fn));
}

void LYGlobalAsync(LYBlock fn) {
    LYDispatchEngine::current().globalAsync(std::move(fn));
}

void LYGlobalAfter(double seconds, LYBlock fn) {
    LYDispatchEngine::current().globalAfter(seconds, std::move(fn));
}

bool LYMainSync(LYBlock fn) {
    return LYDispatchEngine::current().mainSync(std::move(fn));
}

bool LYIsMainThread() {
    return LYDispatchEngine::current().isMainThread();
}

double LYUptime() {
    return LYDispatchEngine::current().uptime();
}

double LYWallTime() {
    return LYDispatchEngine::current().wallTime();
}

double LYSuspendAwareTime() {
    return LYDispatchEngine::current().suspendAwareTime();
}

void LYQueueSleep(double seconds) {
    if (LYIsMainThread())
        qFatal("LYQueueSleep on the main thread");
    LYDispatchEngine::current().queueSleep(seconds);
}

namespace {

// The caller holds lock. A condition that already holds is answered before the thread check, so
// the main thread aborts only where it would really have to block.
bool waitOffMain(std::unique_lock<std::mutex> &lock, std::condition_variable &changed, double seconds,
                 const std::function<bool()> &ready) {
    if (ready())
        return true;
    if (LYIsMainThread())
        qFatal("a semaphore or group is waited on from the main thread");
    return LYDispatchEngine::current().waitUntil(lock, changed, seconds, ready);
}

} // namespace

LYSemaphore::LYSemaphore(long count) : count_(count) {}

bool LYSemaphore::tryTake() {
    std::lock_guard lock(mutex_);
    if (count_ <= 0)
        return false;
    --count_;
    return true;
}

void LYSemaphore::signal() {
    std::lock_guard lock(mutex_);
    ++count_;
    // One signal frees one unit, so one waiter is enough. It is sent under the mutex, as waitUntil
    // expects.
    changed_.notify_one();
}

bool LYSemaphore::wait(double seconds) {
    std::unique_lock lock(mutex_);
    if (!waitOffMain(lock, changed_, seconds, [this] { return count_ > 0; }))
        return false;
    // The mutex is held here, so no other taker can get in between the check of the count and this
    // step.
    --count_;
    return true;
}

void LYGroup::enter() {
    std::lock_guard lock(mutex_);
    ++entered_;
}

void LYGroup::leave() {
    std::lock_guard lock(mutex_);
    // A group's waiter takes nothing away, so all of them may go on at once. After two enters the
    // first leave gives 1 and wakes nobody; the second gives 0 and wakes everyone.
    if (--entered_ <= 0)
        changed_.notify_all();
}

bool LYGroup::wait(double seconds) {
    std::unique_lock lock(mutex_);
    return waitOffMain(lock, changed_, seconds, [this] { return entered_ <= 0; });
}

void LYDispatchShutdown() {
    LYDispatchEngine::current().shutdown();
}

std::shared_ptr<LYTimer> LYTimer::scheduled(double interval, bool repeats, LYBlock fn, double tolerance) {
    if (!LYIsMainThread())
        qFatal("LYTimer is scheduled on the main thread only");
    return LYDispatchEngine::current().scheduleTimer(interval, repeats, std::move(fn), tolerance);
}

LYMainSlot::LYMainSlot(LYBlock fn) {
    if (!LYIsMainThread())
        qFatal("LYMainSlot is made on the main thread only");
    impl_ = LYDispatchEngine::current().makeMainSlot(std::move(fn));
}

// Defined here, where Impl is complete, as unique_ptr needs for deleting it.
LYMainSlot::~LYMainSlot() = default;

void LYMainSlot::armAfter(double seconds) {
    impl_->armAfter(seconds);
}

void LYMainSlot::armAsync() {
    impl_->armAsync();
}

void LYMainSlot::cancel() {
    impl_->cancel();
}

bool LYMainSlot::isArmed() const {
    return impl_->isArmed();
}

LYSerialQueue::LYSerialQueue(const QString &label) : impl_(LYDispatchEngine::current().makeQueue(label)) {}

LYSerialQueue::~LYSerialQueue() = default;

const QString &LYSerialQueue::label() const {
    return impl_->label;
}

void LYSerialQueue::async(LYBlock fn) {
    impl_->async(std::move(fn));
}

void LYSerialQueue::sync(LYBlock fn) {
    // A serial queue waiting for its own next item would never get to it. Run inline, fn therefore
    // comes before work queued earlier.
    if (impl_->isCurrent()) {
        fn();
        return;
    }
    impl_->sync(std::move(fn));
}

bool LYSerialQueue::isCurrent() const {
    return impl_->isCurrent();
}
