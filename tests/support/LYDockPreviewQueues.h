#pragma once

#include "base/LYManualDispatch.h"
#include "platform/sim/SimScreenCapture.h"

// One pass over the queues a Dock preview waits on, the media backend's
// reads left to the caller. The observer's answers are accepted before the
// catalog's queue runs, so its waits (virtual time) do not age them. Returns
// how many blocks ran.
inline int LYDrainDockPreviewQueues(LYManualDispatch &dispatch) {
    int ran = dispatch.drain("local.lanye.dock-observer.ax");
    ran += dispatch.runUntilIdle();
    ran += dispatch.drain("local.lanye.window-catalog.ax");
    ran += dispatch.drain(SimScreenCapture::QueueLabel);
    ran += dispatch.runUntilIdle();
    return ran;
}
