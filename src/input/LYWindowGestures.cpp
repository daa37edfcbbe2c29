/*
 * Connects one owner's callbacks to the shared trackpad devices. Starting subscribes under a fresh
 * generation number, and results come back through the two deliver methods, which call the owner's
 * block only while running and only if the token still matches.
 */
#include "input/LYWindowGestures.h"

#include "input/LYGestureDevices.h"

#include <cmath>

LYWindowGestures::LYWindowGestures(std::shared_ptr<LYGestureDevices> devices) : devices_(std::move(devices)) {
    if (devices_->load())
        available_ = devices_->hasDevices();
}

LYWindowGestures::~LYWindowGestures() {
    stop();
}

void LYWindowGestures::start() {
    std::lock_guard lock(lifecycleLock_);
    if (running_)
        return;
    if (!devices_->load()) {
        available_ = false;
        return;
    }
    // Raised before subscribing, since the subscriptions carry this number and deliveries compare
    // against it.
    ++generation_;
    running_ = available_ = devices_->subscribe(self_, generation_) > 0;
}

void LYWindowGestures::stop() {
    std::lock_guard lock(lifecycleLock_);
    running_ = false;
    // Even if start follows at once, results posted before this point carry an older number and
    // are dropped.
    ++generation_;
    devices_->unsubscribe(this);
}

void LYWindowGestures::deliverFingers(int fingers, bool upward, quint64 token) {
    std::lock_guard lock(lifecycleLock_);
    if (!running_ || (fingers != 3 && fingers != 4) || token != generation_ || !onGesture)
        return;
    // A copy: the block may replace itself.
    const auto block = onGesture;
    block(fingers, upward);
}

void LYWindowGestures::deliverSwipe(int fingers, double dx, double dy, quint64 token) {
    std::lock_guard lock(lifecycleLock_);
    if (!running_ || !std::isfinite(dx) || !std::isfinite(dy) || (fingers != 2 && fingers != 3) ||
        token != generation_ || !onSwipe)
        return;
    // Copied for the same reason as in deliverFingers: the call must outlive a reassignment of
    // onSwipe.
    const auto block = onSwipe;
    block(fingers, dx, dy);
}
