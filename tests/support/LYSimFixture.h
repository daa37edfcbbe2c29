#pragma once

#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"

// A fresh simulated desktop installed as the platform for the helper's
// lifetime. Construct it after the manual dispatch engine, so that the
// desktop's clocks and notices are the test's virtual ones.
class LYSimFixture {
  public:
    LYSimFixture() { LYInstallPlatform(desktop.services()); }
    ~LYSimFixture() { LYInstallPlatform({}); }
    LYSimFixture(const LYSimFixture &) = delete;
    LYSimFixture &operator=(const LYSimFixture &) = delete;

    SimDesktop desktop;
};
