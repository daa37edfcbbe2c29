/*
 * Answers an opening request from a main-thread timer at its deadline, unless a discard or the
 * panel's destruction came first.
 */
#include "windowswitcher/LYSwitcherPanelStandIn.h"

#include "base/Dispatch.h"

#include <algorithm>

void LYSwitcherPanelStandIn::prepareOpeningPage(double deadline, std::function<void()> ready) {
    // A deadline already past gives a delay of 0.
    LYMainAfter(std::max(deadline - LYUptime(), 0.0),
                [weak = std::weak_ptr(generation_), generation = *generation_, ready = std::move(ready)] {
                    const std::shared_ptr<quint64> current = weak.lock();
                    if (current && *current == generation)
                        ready();
                });
}

void LYSwitcherPanelStandIn::discard() {
    shown_ = false;
    ++*generation_;
}
