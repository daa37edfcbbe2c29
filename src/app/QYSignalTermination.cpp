/*
 * Quits at once when idle; otherwise a repeating timer checks every 0.1 seconds and quits when the
 * work ends or 5 seconds have passed.
 */
#include "app/QYSignalTermination.h"

#include "base/Dispatch.h"

QYSignalTermination::~QYSignalTermination() {
    // The timer's callback uses this object.
    if (wait_)
        wait_->invalidate();
}

void QYSignalTermination::request() {
    if (wait_ && wait_->isValid())
        return;
    if (!busy_()) {
        quit_();
        return;
    }
    const double deadline = LYUptime() + kGraceSeconds;
    wait_ = LYTimer::scheduled(kPollSeconds, true, [this, deadline] {
        if (busy_() && LYUptime() < deadline)
            return;
        wait_->invalidate();
        quit_();
    });
}
