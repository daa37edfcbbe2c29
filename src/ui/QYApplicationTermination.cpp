/*
 * Keeps one replaceable callback in a function-local static.
 */
#include "ui/QYApplicationTermination.h"

namespace {

std::function<void()> &installedRoad() {
    static std::function<void()> road;
    return road;
}

} // namespace

void QYSetTerminationRoad(std::function<void()> road) {
    installedRoad() = std::move(road);
}

void QYTerminateApplication() {
    // Calls a copy, so the road may be replaced while it runs.
    if (const std::function<void()> road = installedRoad())
        road();
}
