#pragma once

#include "platform/InputEvent.h"

#include <functional>

// Sees the events of some types without being able to change or swallow
// them: a global monitor those sent to other applications, a local one those
// sent to the program's own windows. Destroying the monitor removes it; no
// call comes after that. Handlers run on the main thread.
class LYEventMonitor {
  public:
    using Handler = std::function<void(const InputEvent &event)>;
    virtual ~LYEventMonitor() = default;
};
