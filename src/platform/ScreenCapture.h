#pragma once

// Pictures of other applications' windows, which need the screen-recording
// permission. The permission is only ever read, never asked for: no call here
// shows the system's prompt. Any thread.
class ScreenCapture {
  public:
    virtual ~ScreenCapture() = default;

    // Whether this process may record the screen (window pictures and the
    // window names in window lists).
    virtual bool preflightAccess() = 0;
};
