/*
 * Sorts incoming notices: snapshot and reopen requests are posted to the main loop directly, and
 * everything else is queued as a URL. The queued calls hold a weak reference to alive_, so they do
 * nothing once this object is gone.
 */
#include "app/QYInstanceNotices.h"

#include "base/Dispatch.h"

void QYInstanceNotices::push(const QString &notice) {
    if (notice == kFocusSnapshotNotice) {
        LYMainAsync([this, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.expired() && focusSnapshot_)
                focusSnapshot_();
        });
        return;
    }
    if (notice == kReopenNotice) {
        if (reopenPending_)
            return;
        reopenPending_ = true;
        LYMainAsync([this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.expired())
                return;
            // Cleared before the handler runs, so a reopen arriving during it is posted anew.
            reopenPending_ = false;
            if (handlers_.reopen)
                handlers_.reopen();
        });
        return;
    }
    // With 32 waiting, three more push out the three oldest and dropped_ becomes 3.
    if (waiting_.size() == kCapacity) {
        waiting_.pop_front();
        ++dropped_;
    }
    waiting_.push_back(notice);
    scheduleNextURL();
}

void QYInstanceNotices::scheduleNextURL() {
    if (handling_ || nextScheduled_ || waiting_.empty())
        return;
    nextScheduled_ = true;
    LYMainAsync([this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired())
            handleNextURL();
    });
}

void QYInstanceNotices::handleNextURL() {
    nextScheduled_ = false;
    if (dropped_ > 0 && handlers_.log)
        handlers_.log(QStringLiteral("外部请求过多，已丢弃 %1 条较早的请求。").arg(dropped_));
    dropped_ = 0;
    const QString url = waiting_.front();
    waiting_.pop_front();
    // While set, push() only queues; the call at the end schedules what arrived meanwhile.
    handling_ = true;
    if (handlers_.url)
        handlers_.url(url);
    handling_ = false;
    scheduleNextURL();
}
