#pragma once

#include "base/Dispatch.h"

#include <QtGlobal>
#include <memory>
#include <mutex>

class LYEventTapPort;
class LYEventTapSource;
class LYRunLoop;

// The modifier-release watch of the registered triggers: a thread of its own
// ("岚页·修饰键确认") with a listen-only tap for modifier changes, so a release
// is time-stamped even while the main thread is busy opening a panel. Per
// modifier it records the last moment (uptime seconds, the clock of hot-key
// events) at which that modifier was seen up; a press handled late on main
// asks whether its modifiers were let go after it.
//
// Each start makes a new thread with state of its own, so a thread still
// ending after stop never touches the next one's. The owner holds the monitor
// and the monitor its thread; the thread refers to the monitor weakly. The
// lock guards the tap, the release times and the stopping mark; the thread
// hops to main to call `changed` and never calls anything else of its owner.
class WHModifierMonitor : public std::enable_shared_from_this<WHModifierMonitor> {
  public:
    static const QString ThreadName;

    // Starts the thread. `changed` runs on main after every recorded change,
    // until the owner stops the monitor.
    static std::shared_ptr<WHModifierMonitor> start(LYBlock changed);
    ~WHModifierMonitor();
    WHModifierMonitor(const WHModifierMonitor &) = delete;
    WHModifierMonitor &operator=(const WHModifierMonitor &) = delete;

    // Asks the thread to end; it does so after the work it is doing. Any thread.
    void stop();
    // Whether one of the Command, Control, Option or Function modifiers that
    // flags require was seen up later than `time`. Shift never counts. Any thread.
    bool releasedAfter(quint64 flags, double time) const;
    // The tap saw these flags at `time`: every modifier not in them is up.
    void recordFlags(quint64 flags, double time);

  private:
    explicit WHModifierMonitor(LYBlock changed);
    // On the thread.
    void attach(LYRunLoop &loop);
    void detach();
    void reenable();
    bool stopped() const;

    const LYBlock changed_;
    std::shared_ptr<LYRunLoop> loop_; // set once by start
    mutable std::mutex lock_;
    std::unique_ptr<LYEventTapPort> tap_;
    std::unique_ptr<LYEventTapSource> source_;
    double lastRelease_[5] = {}; // Command, Control, Option, Shift, Function
    bool stopping_ = false;
};
