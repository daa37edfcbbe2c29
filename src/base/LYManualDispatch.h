#pragma once

#include "base/Dispatch.h"

#include <optional>

// The tests' engine. Its clocks are virtual and move only when the test says;
// main runs only in the turns the test asks for, and a serial queue's work runs
// only when the test drains it, on the test's thread. It installs itself for
// its lifetime. Driven from the test's thread only.
class LYManualDispatch : public LYDispatchEngine {
  public:
    static constexpr double kStartUptime = 1000;
    static constexpr double kStartWallTime = 1'700'000'000; // 2023-11-14 22:13:20 UTC

    explicit LYManualDispatch(double uptime = kStartUptime, double wallTime = kStartWallTime);
    // Restores the Qt engine and invalidates the timers still armed.
    ~LYManualDispatch() override;
    LYManualDispatch(const LYManualDispatch &) = delete;
    LYManualDispatch &operator=(const LYManualDispatch &) = delete;

    // Moves both clocks forward by seconds. Main work and timers due on the way
    // run at their due times, in due order (equal times in the order they were
    // queued), each followed by main turns until main is idle.
    void advance(double seconds);
    // Moves the wall clock alone, either way (the clock jumped).
    void advanceWall(double seconds);
    // The machine sleeps for seconds: the wall clock and the suspend-aware
    // clock move, uptime stays, nothing runs.
    void sleepMachine(double seconds);
    // One main turn: the global work due now, then the main work due at the
    // turn's start, in order (posts are due when posted); work queued during
    // the turn waits for the next. Returns how many items ran.
    int runMainTurn();
    // Main turns until nothing is due now; the clocks stay. Returns how many
    // items ran.
    int runUntilIdle();
    // Runs the queued work of the serial queue(s) with this label, and the work
    // they queue meanwhile, on this thread; LYIsMainThread() answers false
    // inside. LYMainSync there runs inline as main; LYQueueSleep moves the
    // clocks without running main, so what fell due waits for the next turn.
    // Returns how many items ran.
    int drain(const QString &label);
    int pendingCount(const QString &label) const;
    // The earliest fire date of a pending LYMainAfter or an armed timer.
    std::optional<double> nextFireDate() const;
    // Armed (valid, not firing) timers.
    int timerCount() const;
    // Global work not run yet, due or not.
    int globalCount() const;

    void mainAsync(LYBlock fn) override;
    void mainAfter(double seconds, LYBlock fn) override;
    void globalAsync(LYBlock fn) override;
    void globalAfter(double seconds, LYBlock fn) override;
    bool mainSync(LYBlock fn) override;
    bool isMainThread() const override;
    double uptime() const override;
    double wallTime() const override;
    double suspendAwareTime() const override;
    void queueSleep(double seconds) override;
    // Runs the global work that falls due before the deadline, at its time,
    // until ready() holds; the clocks move, main does not run.
    bool waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &changed, double seconds,
                   const std::function<bool()> &ready) override;
    void shutdown() override;
    std::shared_ptr<LYTimer> scheduleTimer(double interval, bool repeats, LYBlock fn,
                                           double tolerance) override;
    std::unique_ptr<LYSerialQueue::Impl> makeQueue(const QString &label) override;
    std::unique_ptr<LYMainSlot::Impl> makeMainSlot(LYBlock fn) override;

    struct State;

  private:
    void moveClocksTo(double uptime);

    // Shared with the queues and timers, which may outlive the engine.
    std::shared_ptr<State> state_;
};
