#pragma once

#include "base/LYError.h"
#include "layouts/LiveWindowRecord.h"
#include "platform/LYAXElement.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

struct LYRunningApplication;

// An attribute's value, or nothing when the read fails or has no value.
std::optional<QVariant> QYAX(const LYAXElement &element, const QString &attribute);
// An attribute as text: a URL as its absolute string, a text itself, anything
// else (or a failed read) the empty text.
QString QYAXString(const LYAXElement &element, const QString &attribute);
// The record of a standard, not full-screen window with a readable frame,
// placed on the display (of displays, in list order) holding most of it.
std::optional<LiveWindowRecord> QYCaptureWindow(const LYAXElement &window,
                                                const LYRunningApplication &application,
                                                const QJsonArray &displays);

// What one enumeration of live windows found.
struct QYCapturedWindows {
    QList<LiveWindowRecord> windows;
    int skipped = 0; // seen but not captured (full screen, not standard, no frame)
};

// Reads other applications' windows through Accessibility. The calls block
// on the applications (bounded by messaging time-outs) and sleep between
// retries: they run on the serial queue "local.lanye.operations", never on
// main, and hop synchronously to main for the front application and the
// screen names, so main must never wait for that queue.
class QYWindowCapture {
  public:
    // Messaging time-outs (seconds) that bound the wait on an unresponsive
    // application: its application element, and each of its windows.
    static constexpr double applicationTimeout = 0.7;
    static constexpr double windowTimeout = 0.5;

    // Applications whose bundle id is in the settings' "excludedApplications"
    // are never captured.
    explicit QYWindowCapture(const QJsonObject &settings);

    // The windows of the application with pid, or of every regular application
    // for a pid of 0 or less; within an application its focused window first.
    QYCapturedWindows liveWindows(qint32 pid) const;
    // The focused window of one application.
    std::optional<LiveWindowRecord> focusedWindowForPID(qint32 pid, LYError *error) const;
    // The window the user has in front, asked up to four times while the front
    // application settles.
    std::optional<LiveWindowRecord> focusedWindow(LYError *error) const;

    // Any thread.
    static bool windowAccessGranted();
    // 0 when none is in front or it has terminated; read on main.
    static qint32 frontmostApplicationPID();
    // The application the system-wide element names as focused, else 0.
    static qint32 systemFocusedApplicationPID();
    static void waitForFocusRetry();

  private:
    std::optional<LiveWindowRecord> focusedWindowAttempt(LYError *error) const;
    bool isExcluded(const QString &bundleID) const;

    QStringList excluded_;
};
