#pragma once

#include "base/LYError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The layouts engine's display and capture operations that storing windows
// from the interface uses. currentDisplays and currentProfile run on the main
// thread; the three capture calls run on "local.lanye.operations" while the
// shell's busy flag is set, and never touch the interface.
class QYCaptureService {
  public:
    virtual ~QYCaptureService() = default;

    // The connected displays as display records, sorted by "id".
    virtual QJsonArray currentDisplays() = 0;
    // The store's profile of the current display configuration (the first
    // whose fingerprint matches), never created here.
    virtual std::optional<QJsonObject> currentProfile() = 0;

    // Replaces or creates the current configuration's profile from every
    // application's frontmost standard window; the number of stored rules,
    // or a negative number with the error.
    virtual int storeAllWindows(LYError *error) = 0;
    // The focused window of the frontmost application as a captured window
    // ({"bundleID", "appName", "title", "x", "y", "width", "height", ...}).
    virtual std::optional<QJsonObject> focusedWindow(LYError *error) = 0;
    // Adds (1) or replaces (0) the window's application rule in the profile
    // with this "id"; negative with the error.
    virtual int storeWindow(const QJsonObject &window, const QString &profileID, LYError *error) = 0;
};
