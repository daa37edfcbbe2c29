#pragma once

#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// The one way to run work later or elsewhere. Features never touch QTimer,
// std::thread or the system clock directly.
//
// Two engines stand behind these functions: the Qt engine of the program (the
// main queue is Qt's event loop, each serial queue one worker thread, real
// clocks) and the manual engine of the tests (LYManualDispatch: virtual clocks,
// main turns and queue drains only when the test says).

using LYBlock = std::function<void()>;

// Runs fn on the main queue on a later turn, after work already queued.
void LYMainAsync(LYBlock fn);

// Runs fn on the main queue once `seconds` of uptime have passed.
void LYMainAfter(double seconds, LYBlock fn);

// Runs fn on the global queue of utility quality of service: concurrent work
// that belongs to no serial queue, where system services deliver the answers
// that "may come on any thread". Never on the main thread. The manual engine
// runs it on the test's thread when it falls due: at the start of a main turn,
// or while a serial queue waits on a semaphore or group.
void LYGlobalAsync(LYBlock fn);
// The same once `seconds` of uptime have passed (a late answer).
void LYGlobalAfter(double seconds, LYBlock fn);

// A serial queue's synchronous hop to the main thread; runs inline when already
// on main. Answers false without running fn once main stopped serving hops
// (shutdown), so a queue never deadlocks the exit.
bool LYMainSync(LYBlock fn);

// True on the main thread; false inside a serial queue's work, in both engines.
bool LYIsMainThread();

// Monotonic seconds (virtual in tests).
double LYUptime();

// Wall-clock seconds since 1970-01-01 UTC (virtual in tests, movable apart
// from uptime so that a test can make the wall clock jump).
double LYWallTime();

// Monotonic seconds that keep counting while the machine sleeps (CLOCK_BOOTTIME;
// virtual in tests). Only for noticing a sleep or a stalled main thread: every
// delay, time-out and throttle stays on LYUptime().
double LYSuspendAwareTime();

// Blocks the calling serial queue for `seconds` (a settle wait between writes).
// In the manual engine it consumes virtual time instead of sleeping. Never call
// it on the main thread (it aborts there).
void LYQueueSleep(double seconds);

// A main-queue timer. Created scheduled; fires on main at its fire date
// (uptime), then every interval while repeating, until invalidated. The fire
// date may be later than asked by at most the tolerance. Main thread only; it
// fires inside nested and modal event loops too. While valid, the engine keeps
// it (and what its function holds) alive; invalidating releases the function.
// A repeating timer that fell behind skips the firings it missed.
class LYTimer {
  public:
    static std::shared_ptr<LYTimer> scheduled(double interval, bool repeats, LYBlock fn,
                                              double tolerance = 0);
    virtual ~LYTimer() = default;

    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
    virtual double interval() const = 0;
    virtual double tolerance() const = 0;
    virtual double fireDate() const = 0;         // uptime of the next firing
    virtual void setFireDate(double uptime) = 0; // moves the next firing
};

// Main-thread work that a feature makes once, with its function, and then
// arms again and again: for paths that must not allocate (the tap callback's).
// Arming, moving and cancelling allocate nothing in either engine. An armed
// slot runs its function once, where LYMainAfter or LYMainAsync made at the
// same moment would run (the same order against them); arming it again first
// takes it out, as if cancelled. Destroying the slot cancels it, so its
// function never runs for an owner that is gone. The function may arm the
// slot again, or destroy it together with its owner (then, as with `delete
// this`, touching none of its captures afterwards). Main thread only; it
// stays with the engine installed when it was made.
class LYMainSlot {
  public:
    explicit LYMainSlot(LYBlock fn);
    ~LYMainSlot();
    LYMainSlot(const LYMainSlot &) = delete;
    LYMainSlot &operator=(const LYMainSlot &) = delete;

    // Runs the function once `seconds` of uptime have passed, as LYMainAfter.
    void armAfter(double seconds);
    // Runs the function on a later main turn, after the work already queued,
    // as LYMainAsync.
    void armAsync();
    void cancel();
    bool isArmed() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// A serial queue with a label such as "local.lanye.operations". Work runs in
// order, one item at a time, never on the main thread. Destroying the queue
// drops work that has not started and waits for the running item.
class LYSerialQueue {
  public:
    explicit LYSerialQueue(const QString &label);
    ~LYSerialQueue();
    LYSerialQueue(const LYSerialQueue &) = delete;
    LYSerialQueue &operator=(const LYSerialQueue &) = delete;

    const QString &label() const;
    void async(LYBlock fn);
    // Runs fn on the queue after the work queued before it, and waits for it;
    // inline when called from this queue's own work.
    void sync(LYBlock fn);
    // True while this queue's work runs on the calling thread.
    bool isCurrent() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// A counting semaphore whose waits are bounded. Any thread may signal or try;
// only serial queues and global work wait (it aborts on the main thread). In
// the manual engine a wait consumes the queue's virtual time and runs the
// global work that falls due meanwhile, so an answer that comes in time ends it.
class LYSemaphore {
  public:
    explicit LYSemaphore(long count);
    LYSemaphore(const LYSemaphore &) = delete;
    LYSemaphore &operator=(const LYSemaphore &) = delete;

    // Takes one without waiting; false when none is free.
    bool tryTake();
    void signal();
    // Takes one, waiting at most `seconds`; false on time-out.
    bool wait(double seconds);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    long count_;
};

// Work entered and not yet left; a bounded wait until all of it has left.
// Thread rules as for LYSemaphore. A leave after a wait gave up is harmless.
class LYGroup {
  public:
    LYGroup() = default;
    LYGroup(const LYGroup &) = delete;
    LYGroup &operator=(const LYGroup &) = delete;

    void enter();
    void leave();
    // True once nothing is entered, waiting at most `seconds`; false on time-out.
    bool wait(double seconds);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    long entered_ = 0;
};

// Main stops serving LYMainSync hops: every hop waiting now and every later one
// answers false without running. The program calls it once its event loop has
// returned and before it destroys its serial queues; the application object
// going away has the same effect.
void LYDispatchShutdown();

// The engine behind the functions above. Exactly one is installed at a time;
// a queue or timer stays with the engine that made it.
class LYDispatchEngine {
  public:
    virtual ~LYDispatchEngine() = default;
    static LYDispatchEngine &current();
    // Installs engine (not owned); nullptr restores the Qt engine.
    static void install(LYDispatchEngine *engine);

    virtual void mainAsync(LYBlock fn) = 0;
    virtual void mainAfter(double seconds, LYBlock fn) = 0;
    virtual void globalAsync(LYBlock fn) = 0;
    virtual void globalAfter(double seconds, LYBlock fn) = 0;
    virtual bool mainSync(LYBlock fn) = 0;
    virtual bool isMainThread() const = 0;
    virtual double uptime() const = 0;
    virtual double wallTime() const = 0;
    virtual double suspendAwareTime() const = 0;
    virtual void queueSleep(double seconds) = 0;
    // Blocks off main until ready() holds or `seconds` have passed; answers
    // ready(). lock holds the mutex ready() reads and `changed` is notified
    // under it; the engine may release it meanwhile.
    virtual bool waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &changed,
                           double seconds, const std::function<bool()> &ready) = 0;
    virtual void shutdown() = 0;
    virtual std::shared_ptr<LYTimer> scheduleTimer(double interval, bool repeats, LYBlock fn,
                                                   double tolerance) = 0;
    virtual std::unique_ptr<LYSerialQueue::Impl> makeQueue(const QString &label) = 0;
    virtual std::unique_ptr<LYMainSlot::Impl> makeMainSlot(LYBlock fn) = 0;
};

// How an engine runs one serial queue.
struct LYSerialQueue::Impl {
    explicit Impl(const QString &label) : label(label) {}
    virtual ~Impl() = default;
    virtual void async(LYBlock fn) = 0;
    virtual void sync(LYBlock fn) = 0;
    virtual bool isCurrent() const = 0;

    const QString label;
};

// How an engine runs one main slot.
struct LYMainSlot::Impl {
    explicit Impl(LYBlock fn) : fn(std::move(fn)) {}
    virtual ~Impl() = default;
    virtual void armAfter(double seconds) = 0;
    virtual void armAsync() = 0;
    virtual void cancel() = 0;
    virtual bool isArmed() const = 0;

    const LYBlock fn;
};
