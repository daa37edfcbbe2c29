/*
 * Merges a new absolute press into the tail before testing the capacity.
 */
#include "quicklayout/QLRequestQueue.h"

bool QLRequestQueue::add(const QLPendingRequest &request) {
    // Only the last entry is compared, so a relative action in between keeps its place. A full
    // queue still accepts a replacement.
    if (request.absolute && !requests_.empty() && requests_.back().absolute &&
        requests_.back().pid == request.pid)
        requests_.pop_back();
    if (requests_.size() >= kCapacity)
        return false;
    requests_.push_back(request);
    return true;
}

std::optional<QLPendingRequest> QLRequestQueue::takeFirst() {
    if (requests_.empty())
        return std::nullopt;
    QLPendingRequest first = requests_.front();
    requests_.pop_front();
    return first;
}
