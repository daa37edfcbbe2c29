#pragma once

#include "base/LYError.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

// One window of the capture service's directory of shareable windows.
struct LYShareableWindow {
    quint32 windowID = 0;
    qint32 ownerPID = 0;
    QRectF frame; // global, origin at the top left of the main display, y down
    QString title;
};

// How one still picture of one window is taken.
struct LYCaptureConfiguration {
    int width = 0; // pixels of the picture
    int height = 0;
    bool scalesToFit = true;    // the window is scaled into the picture's size
    bool bestResolution = true; // the display's own pixels rather than points
    bool showsCursor = false;
    bool ignoresShadows = true; // a single window's shadow is left out
    bool includesChildWindows = true;
};

// Pictures of other applications' windows, which need the screen-recording
// permission. The permission is only ever read, never asked for: no call here
// shows the system's prompt. Calls are made on any thread; the handlers run
// on a thread of the service's own (never the caller's, never main), at most
// once each, and possibly never: callers bound their waits themselves.
class ScreenCapture {
  public:
    using ContentHandler = std::function<void(const std::optional<QList<LYShareableWindow>> &windows,
                                              const std::optional<LYError> &error)>;
    // A picture tagged with its colour space, or a null image with an error.
    using ImageHandler = std::function<void(const QImage &image, const std::optional<LYError> &error)>;

    virtual ~ScreenCapture() = default;

    // Whether this process may record the screen (window pictures and the
    // window names in window lists).
    virtual bool preflightAccess() = 0;

    // The windows that can be captured, front to back, off-screen ones too
    // unless onScreenWindowsOnly; desktop elements left out when asked. An
    // error without the permission.
    virtual void getShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                     ContentHandler handler) = 0;
    // The pixels per point of the display showing the window; 2 when unknown.
    virtual double pointPixelScale(quint32 windowID) = 0;
    // One still picture of one window of the directory, independent of the
    // desktop around it. An error without the permission or for a window
    // that is gone.
    virtual void captureImage(quint32 windowID, const LYCaptureConfiguration &configuration,
                              ImageHandler handler) = 0;
};
