#pragma once

#include "platform/ScreenCapture.h"

class SimDesktop;

// Screen capture in the simulated desktop: the permission is the desktop's
// screen-recording switch (setScreenRecordingPermitted).
class SimScreenCapture : public ScreenCapture {
  public:
    explicit SimScreenCapture(SimDesktop &desktop) : desktop_(desktop) {}

    bool preflightAccess() override;

  private:
    SimDesktop &desktop_;
};
