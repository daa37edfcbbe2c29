#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// The answer of one script run. The result is an Apple-event descriptor: a
// QString (text), a double (a number), a QByteArray (raw data), a QVariantList
// of descriptors (a list, items counted from 1 in the script), or an invalid
// QVariant (missing value). Without a result the script failed with the
// error number and message.
struct LYScriptResult {
    std::optional<QVariant> result;
    int errorNumber = 0;
    QString errorMessage;
};

// Permission statuses as the system numbers them.
inline constexpr int LYAutomationPermitted = 0;
inline constexpr int LYAutomationProcessNotFound = -600;
inline constexpr int LYAutomationNotPermitted = -1743;
inline constexpr int LYAutomationWouldRequireConsent = -1744;

// Scripts sent to other applications (Apple events) and the user's permission
// to send them. Never on the main thread: both block their caller.
class Automation {
  public:
    virtual ~Automation() = default;

    // Compiles and runs AppleScript source on the calling thread, blocking it
    // until the script ends; the script's own time-outs bound the wait. Events
    // to an application need its permission, else the script fails with -1743.
    virtual LYScriptResult runAppleScript(const QString &source) = 0;
    // The permission to send events to the application with this bundle
    // identifier (LYAutomation...). With askUser the system may ask the user
    // and blocks until they answer; without it, it never asks.
    virtual int permissionStatus(const QString &bundleID, bool askUser) = 0;
};
