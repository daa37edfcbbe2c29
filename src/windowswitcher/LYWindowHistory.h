#pragma once

#include "base/Dispatch.h"
#include "base/LYNotificationCenter.h"
#include "platform/Workspace.h"
#include "windowswitcher/WindowUseRecord.h"

#include <functional>
#include <memory>
#include <optional>

class LYAXObserver;

// An application the history follows: running, regular or accessory, with a
// bundle identifier.
bool WHApp(const std::optional<LYRunningApplication> &app);
// The history's session gate, asked afresh by every probe and read: the
// session's dictionary says on the console, login done, screen not locked
// and this process's user; secure event input is off; Accessibility is trusted.
bool WHSession();

// The Accessibility observer's way back to its history: cleared before the
// observer goes, so a late notification reaches no one.
struct WHContext {
    class LYWindowHistory *owner = nullptr;
};

// The windows the user worked in recently, most recent first, in memory
// only: single windows, never whole applications. It samples the focused
// standard window of the frontmost application whenever focus may have
// changed (that application's Accessibility focus notices, application
// activations, the program's own key-window changes) and, as a fallback, on
// a timer: every 2 s while notices work, every 0.5 s while they cannot. At
// most one read is outstanding; probes meanwhile collapse into one more.
//
// Main thread; the Accessibility reads run on its queue
// "local.lanye.window-focus-history". A read's result is dropped when a
// start, stop, suspension or session change came meanwhile (generation), or
// when its process ended or was replaced.
class LYWindowHistory {
  public:
    static constexpr double NotifiedInterval = 2.0; // poll while notices work
    static constexpr double PollingInterval = 0.5;  // poll while they cannot
    using SnapshotCompletion =
        std::function<void(const WindowUseRecords &recent, const std::optional<WindowUseRecord> &current)>;

    LYWindowHistory();
    ~LYWindowHistory();
    LYWindowHistory(const LYWindowHistory &) = delete;
    LYWindowHistory &operator=(const LYWindowHistory &) = delete;

    void start();
    void stop(); // the list survives
    // While a switcher session is open probes do nothing; leaving probes at once.
    void setSuspended(bool suspended);
    // Becoming available probes; becoming unavailable releases the observer.
    void setSessionAvailable(bool available);
    // The recording gate; empty: always record.
    void setShouldRecord(std::function<bool()> shouldRecord) { shouldRecord_ = std::move(shouldRecord); }
    // The focused window of `application` as the current record, remembered
    // when it is still frontmost, and a copy of the list. Neither the gate
    // nor the suspension is asked. The completion runs on main, at once or later.
    void snapshotForApplication(const LYRunningApplication &application, SnapshotCompletion completion);

    // A focus signal from anywhere (any thread).
    void probe();

    WindowUseRecords recent() const { return recent_; }
    bool started() const { return started_; }
    // The polling timer's interval; 0 without a timer.
    double pollInterval() const;
    qint32 observedPID() const { return observedPID_; }

  private:
    using ReadCompletion = std::function<void(const std::optional<WindowUseRecord> &record)>;
    void observe(const LYRunningApplication &application);
    void readApplication(const LYRunningApplication &application, ReadCompletion completion);
    void scheduleFallback(double interval);
    void removeObserver();
    // Runs fn on main while this history lives.
    std::function<void()> weakly(std::function<void(LYWindowHistory &)> fn);

    std::unique_ptr<LYAXObserver> observer_;
    std::shared_ptr<WHContext> context_;
    qint32 observedPID_ = 0;
    bool suspended_ = false;
    bool sessionAvailable_ = true;
    bool started_ = false;
    bool busy_ = false;
    bool probeAgain_ = false;
    std::function<bool()> shouldRecord_;
    WindowUseRecords recent_;
    std::shared_ptr<LYTimer> timer_;
    LYNotificationCenter::Token activationToken_ = 0;
    LYNotificationCenter::Token keyWindowToken_ = 0;
    quint64 generation_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Last: destroyed first, so no read of this history runs once the rest is gone.
    std::unique_ptr<LYSerialQueue> queue_;
};
