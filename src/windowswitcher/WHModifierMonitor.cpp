/*
 * Time-stamps modifier releases on a thread of its own and answers, from other threads, whether a
 * modifier was up after a given moment. The tap is created on that thread, its callback feeds the
 * release times, and each change is then passed on to the main thread. Stopping sets a mark under
 * the lock and ends the run loop, after which the tap is taken down on the same thread.
 */
#include "windowswitcher/WHModifierMonitor.h"

#include "base/LYRunLoop.h"
#include "platform/EventTap.h"
#include "platform/InputEvent.h"
#include "platform/Platform.h"

namespace {

constexpr quint64 Modifiers[5] = {LYEventFlagCommand, LYEventFlagControl, LYEventFlagOption, LYEventFlagShift,
                                  LYEventFlagFunction};

} // namespace

const QString WHModifierMonitor::ThreadName = QStringLiteral("岚页·修饰键确认");

WHModifierMonitor::WHModifierMonitor(LYBlock changed) : changed_(std::move(changed)) {}

WHModifierMonitor::~WHModifierMonitor() = default;

std::shared_ptr<WHModifierMonitor> WHModifierMonitor::start(LYBlock changed) {
    // The constructor is private, so make_shared cannot reach it. The shared pointer must exist
    // before the thread starts, because the thread's weak reference comes from it.
    std::shared_ptr<WHModifierMonitor> monitor(new WHModifierMonitor(std::move(changed)));
    // The thread refers to the monitor weakly: one whose owner is gone ends at
    // once, and the tap's resources then go with the monitor.
    const std::weak_ptr<WHModifierMonitor> weak = monitor;
    monitor->loop_ = LYRunLoop::spawn(
        ThreadName,
        [weak](LYRunLoop &loop) {
            if (const std::shared_ptr<WHModifierMonitor> self = weak.lock())
                self->attach(loop);
            else
                loop.stop();
        },
        [weak] {
            if (const std::shared_ptr<WHModifierMonitor> self = weak.lock())
                self->detach();
        });
    return monitor;
}

// Uses the loop passed in and not loop_, since the thread can get here before start has stored the
// result of spawn.
void WHModifierMonitor::attach(LYRunLoop &loop) {
    const std::weak_ptr<WHModifierMonitor> weak = weak_from_this();
    auto tap = LYPlatform().eventTap().createTap(
        LYEventTapLocation::Session, LYEventTapPlacement::HeadInsert, LYEventTapOptions::ListenOnly,
        LYEventMaskBit(LYEventFlagsChanged), [weak](quint32 type, const InputEvent *event) {
            const std::shared_ptr<WHModifierMonitor> self = weak.lock();
            if (!self)
                return event;
            // The event's timestamp is in nanoseconds; 2500000000 becomes 2.5 seconds, the unit
            // releasedAfter compares in.
            if (type == LYEventFlagsChanged)
                self->recordFlags(event->flags, double(event->timestamp) / 1e9);
            else if (type == LYEventTapDisabledByTimeout || type == LYEventTapDisabledByUserInput)
                self->reenable();
            return event;
        });
    std::unique_ptr<LYEventTapSource> source = tap ? tap->createRunLoopSource(0) : nullptr;
    if (!source) {
        // Without the tap, releases are judged by the modifier state alone.
        loop.stop();
        return;
    }
    source->addToRunLoop(loop.shared_from_this());
    tap->setEnabled(true);
    std::lock_guard lock(lock_);
    tap_ = std::move(tap);
    source_ = std::move(source);
    // A stop may have come while the tap was being made. The mark is read under the same lock that
    // publishes the tap, so such a stop still ends the loop.
    if (stopping_)
        loop.stop();
}

void WHModifierMonitor::detach() {
    std::unique_ptr<LYEventTapPort> tap;
    std::unique_ptr<LYEventTapSource> source;
    {
        // Ownership moves out under the lock and the teardown runs without it; a later reenable
        // then finds no tap.
        std::lock_guard lock(lock_);
        tap.swap(tap_);
        source.swap(source_);
    }
    if (source)
        source->removeFromRunLoop();
    if (tap) {
        tap->setEnabled(false);
        tap->invalidate();
    }
}

void WHModifierMonitor::reenable() {
    std::lock_guard lock(lock_);
    if (!stopping_ && tap_)
        tap_->setEnabled(true);
}

void WHModifierMonitor::stop() {
    {
        std::lock_guard lock(lock_);
        // Set before the loop is stopped, so that attach, reenable and queued main-thread calls
        // already see the mark.
        stopping_ = true;
    }
    loop_->stop();
}

bool WHModifierMonitor::releasedAfter(quint64 flags, double time) const {
    std::lock_guard lock(lock_);
    // The comparison is strict: a release stamped exactly at the press time does not count.
    for (int i = 0; i < 5; ++i)
        if (Modifiers[i] != LYEventFlagShift && (flags & Modifiers[i]) && lastRelease_[i] > time)
            return true;
    return false;
}

void WHModifierMonitor::recordFlags(quint64 flags, double time) {
    {
        std::lock_guard lock(lock_);
        // This stamps each modifier that is up, not just the one that changed. If Shift goes down
        // at 5.0 while Command is held, Control, Option and Function get 5.0 and Command keeps its
        // older time.
        for (int i = 0; i < 5; ++i)
            if (!(flags & Modifiers[i]))
                lastRelease_[i] = time;
    }
    // A monitor its owner has stopped tells nothing any more, even while this
    // thread still holds it for a change it records.
    LYMainAsync([weak = weak_from_this()] {
        const std::shared_ptr<WHModifierMonitor> self = weak.lock();
        if (self && !self->stopped())
            self->changed_();
    });
}

bool WHModifierMonitor::stopped() const {
    std::lock_guard lock(lock_);
    return stopping_;
}
