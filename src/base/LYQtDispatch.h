#pragma once

#include "base/Dispatch.h"
#include "base/LYQtSerialQueue.h"

#include <memory>
#include <mutex>

class QObject;
class QThreadPool;

// The program's engine. The main queue is Qt's event loop on the application
// object's thread; LYMainAfter and timers are precise Qt timers there, so they
// also fire inside nested and modal loops. The timers share one Qt timer, so
// that those with a tolerance fire together (LYTimerCoalescer). Each serial
// queue is one worker thread; the global queue is a pool of threads of its
// own. The clocks are real. Tests make their own instance to exercise real
// threads.
class LYQtDispatch : public LYDispatchEngine {
  public:
    LYQtDispatch();
    ~LYQtDispatch() override;
    LYQtDispatch(const LYQtDispatch &) = delete;
    LYQtDispatch &operator=(const LYQtDispatch &) = delete;

    void mainAsync(LYBlock fn) override;
    void mainAfter(double seconds, LYBlock fn) override;
    void globalAsync(LYBlock fn) override;
    void globalAfter(double seconds, LYBlock fn) override;
    bool mainSync(LYBlock fn) override;
    bool isMainThread() const override { return onApplicationThread(); }
    double uptime() const override { return steadySeconds(); }
    double wallTime() const override;
    double suspendAwareTime() const override;
    void queueSleep(double seconds) override;
    bool waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &changed, double seconds,
                   const std::function<bool()> &ready) override;
    void shutdown() override;
    std::shared_ptr<LYTimer> scheduleTimer(double interval, bool repeats, LYBlock fn,
                                           double tolerance) override;
    std::unique_ptr<LYSerialQueue::Impl> makeQueue(const QString &label) override;
    std::unique_ptr<LYMainSlot::Impl> makeMainSlot(LYBlock fn) override;

    // True on the application object's thread; before that object exists, on
    // the thread that started the process (main() runs before the object).
    static bool onApplicationThread();
    // LYMainSync hops from workers that main has not served yet.
    int waitingHops() const;
    static double steadySeconds();

    struct Hops;
    struct Timers;

  private:
    // Posts fn to the main event loop; false when there is no application
    // object. The function is released on main once run (or when the event is
    // dropped unrun), never on the posting thread.
    bool post(LYBlock fn);

    std::mutex receiverMutex_;
    // Receives the posted work on the application object's thread; made when
    // the first work is posted, which also makes the application object's
    // destruction stop the hops.
    std::unique_ptr<QObject> receiver_;

    // The global queue's threads; destroying the engine waits for their work.
    std::shared_ptr<QThreadPool> global_;
    std::shared_ptr<Hops> hops_;
    // The serial queues' threads; destroying the engine waits for them to
    // end, so every queue must go before its engine.
    std::shared_ptr<LYQtSerialQueue::Threads> queueThreads_;
    // Armed timers, kept alive while valid; main thread only.
    std::shared_ptr<Timers> timers_;
};
