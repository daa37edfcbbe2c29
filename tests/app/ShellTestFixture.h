#pragma once

#include "platform/Platform.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimWorkspace.h"
#include "support/LYTestFixture.h"

// The shell's tests: the common fixture with quick access to the simulated
// desktop's alerts and workspace.
class ShellTestFixture : public LYTestFixture {
  protected:
    SimAlerts &alerts() { return desktop().alerts(); }
    SimWorkspace &workspace() { return static_cast<SimWorkspace &>(LYPlatform().workspace()); }
};
