#include "platform/sim/SimScreenCapture.h"

#include "platform/sim/SimDesktop.h"

bool SimScreenCapture::preflightAccess() {
    auto guard = desktop_.lock();
    return desktop_.screenRecordingPermitted_;
}
