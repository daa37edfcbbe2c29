#pragma once

#include <QString>
#include <deque>
#include <optional>

// A press that arrived while an action was being applied.
struct QLPendingRequest {
    QString action; // an action id or a region id
    qint32 pid = 0; // the application in front at the press
    // A region or a place action: its target does not depend on the frame.
    bool absolute = false;
};

// The presses waiting for the action in flight, first in, first out, at most
// eight. A newer place or region press for the same application replaces the
// older one waiting last, since only the later target matters. Main thread only.
class QLRequestQueue {
  public:
    static constexpr std::size_t kCapacity = 8;

    // False when the press was dropped because the queue is full.
    bool add(const QLPendingRequest &request);
    std::optional<QLPendingRequest> takeFirst();
    void clear() { requests_.clear(); }
    std::size_t size() const { return requests_.size(); }
    const std::deque<QLPendingRequest> &requests() const { return requests_; }

  private:
    std::deque<QLPendingRequest> requests_;
};
