#pragma once

#include "platform/Accessibility.h"
#include "platform/Displays.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "support/LYTestFixture.h"

// Sim tests: virtual time, a fresh desktop with one 1512 x 982 display, and
// the services reached as features reach them.
class SimDesktopTest : public LYTestFixture {
  protected:
    SimDesktopTest() { mainDisplay = desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)}); }

    Accessibility &ax() { return LYPlatform().accessibility(); }
    Displays &displays() { return LYPlatform().displays(); }
    WindowServer &windowServer() { return LYPlatform().windowServer(); }
    Workspace &workspace() { return LYPlatform().workspace(); }

    quint32 mainDisplay = 0;
};
