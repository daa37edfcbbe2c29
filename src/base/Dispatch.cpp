#include "base/Dispatch.h"

#include "base/LYQtDispatch.h"

#include <QtGlobal>
#include <atomic>

namespace {

std::atomic<LYDispatchEngine *> installedEngine{nullptr};

// The program's engine lives for the whole process: queues and timers made
// during static destruction still find it.
LYDispatchEngine &qtEngine() {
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

void LYQueueSleep(double seconds) {
    if (LYIsMainThread())
        qFatal("LYQueueSleep on the main thread");
    LYDispatchEngine::current().queueSleep(seconds);
}

void LYDispatchShutdown() {
    LYDispatchEngine::current().shutdown();
}

std::shared_ptr<LYTimer> LYTimer::scheduled(double interval, bool repeats, LYBlock fn, double tolerance) {
    if (!LYIsMainThread())
        qFatal("LYTimer is scheduled on the main thread only");
    return LYDispatchEngine::current().scheduleTimer(interval, repeats, std::move(fn), tolerance);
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
    if (impl_->isCurrent()) {
        fn();
        return;
    }
    impl_->sync(std::move(fn));
}

bool LYSerialQueue::isCurrent() const {
    return impl_->isCurrent();
}
