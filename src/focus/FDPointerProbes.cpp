/*
 * Keeps one hit test running and at most one more waiting; control goes from queue() through
 * take() and finished() to an optional retry().
 */
#include "focus/FDPointerProbes.h"

#include <utility>

bool FDPointerProbes::press(quint64 timestamp) {
    // The tap and the monitors report one physical press with one timestamp.
    if (timestamp != 0 && timestamp == lastTimestamp_)
        return false;
    lastTimestamp_ = timestamp;
    return true;
}

void FDPointerProbes::queue(const QString &screenID, QPointF point) {
    // The new serial makes hits of older presses fail current().
    ++serial_;
    waiting_ = Probe{0, screenID, point, serial_, epoch_};
}

std::optional<FDPointerProbes::Probe> FDPointerProbes::take() {
    if (running_ || !waiting_)
        return std::nullopt;
    running_ = true;
    return std::exchange(waiting_, std::nullopt);
}

bool FDPointerProbes::finished(const Probe &probe, bool applied) {
    // Cleared even for an outdated probe; otherwise take() would stay blocked.
    running_ = false;
    return !applied && probe.attempt == 0 && current(probe.epoch, probe.serial);
}

bool FDPointerProbes::retry(const Probe &probe) {
    if (!current(probe.epoch, probe.serial))
        return false;
    waiting_ = probe;
    waiting_->attempt = 1;
    return true;
}

// running_ stays set until finished() comes, so no second test starts alongside the first.
void FDPointerProbes::invalidate() {
    ++epoch_;
    waiting_.reset();
}
