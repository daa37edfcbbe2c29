#pragma once

#include "platform/Platform.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimWorkspace.h"
#include "support/LYTestFixture.h"

// A fresh simulated desktop installed as the platform for each test, beside
// the temporary home and the manual dispatch engine.
class ShellTestFixture : public LYTestFixture {
  protected:
    ShellTestFixture() { LYInstallPlatform(desktop.services()); }
    ~ShellTestFixture() override { LYInstallPlatform({}); }

    SimAlerts &alerts() { return desktop.alerts(); }
    SimWorkspace &workspace() { return static_cast<SimWorkspace &>(LYPlatform().workspace()); }

    SimDesktop desktop;
};
