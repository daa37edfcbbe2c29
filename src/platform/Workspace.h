#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class LYNotificationCenter;

enum class LYActivationPolicy { Regular, Accessory, Prohibited };

// One running application as the workspace reports it at the time of asking.
struct LYRunningApplication {
    qint32 pid = 0;
    QString bundleIdentifier; // empty when the application has none
    QString localizedName;
    QString bundlePath;               // the bundle's path; empty when unknown
    std::optional<double> launchDate; // wall-clock seconds since 1970
    LYActivationPolicy activationPolicy = LYActivationPolicy::Regular;
    bool hidden = false;
    bool finishedLaunching = true;
    bool terminated = false;
    bool active = false;
    QImage icon; // the application's icon; null when it has none
};

// Workspace notices, posted on notificationCenter() on the main thread. The
// application notices carry {"pid", "bundleID"} as user information; "did
// launch" comes once the application has finished launching.
inline const QString LYWorkspaceDidLaunchApplication = QStringLiteral("LYWorkspaceDidLaunchApplication");
inline const QString LYWorkspaceDidTerminateApplication =
    QStringLiteral("LYWorkspaceDidTerminateApplication");
inline const QString LYWorkspaceDidActivateApplication = QStringLiteral("LYWorkspaceDidActivateApplication");
inline const QString LYWorkspaceDidHideApplication = QStringLiteral("LYWorkspaceDidHideApplication");
inline const QString LYWorkspaceDidUnhideApplication = QStringLiteral("LYWorkspaceDidUnhideApplication");
inline const QString LYWorkspaceWillSleep = QStringLiteral("LYWorkspaceWillSleep");
inline const QString LYWorkspaceDidWake = QStringLiteral("LYWorkspaceDidWake");
// The screen of this login session locked or unlocked, as the session itself
// reports it (no other process can post these).
inline const QString LYWorkspaceScreenDidLock = QStringLiteral("LYWorkspaceScreenDidLock");
inline const QString LYWorkspaceScreenDidUnlock = QStringLiteral("LYWorkspaceScreenDidUnlock");
// The login session left or regained the console (fast user switching).
inline const QString LYWorkspaceSessionDidResignActive = QStringLiteral("LYWorkspaceSessionDidResignActive");
inline const QString LYWorkspaceSessionDidBecomeActive = QStringLiteral("LYWorkspaceSessionDidBecomeActive");
// The current Space of a display changed (a switch, or a window entering or
// leaving full screen). No user information.
// The accessibility display options (reduce motion among them) changed.
inline const QString LYWorkspaceAccessibilityDisplayOptionsDidChange =
    QStringLiteral("LYWorkspaceAccessibilityDisplayOptionsDidChange");
inline const QString LYWorkspaceActiveSpaceDidChange = QStringLiteral("LYWorkspaceActiveSpaceDidChange");
inline const QString LYWorkspaceApplicationPIDKey = QStringLiteral("pid");
inline const QString LYWorkspaceApplicationBundleIDKey = QStringLiteral("bundleID");

// Activation options, as the system numbers them.
inline constexpr unsigned LYActivateAllWindows = 1;
inline constexpr unsigned LYActivateIgnoringOtherApps = 2;

// Running applications and the user's session around them. Queries answer on
// any thread (frontmostApplication() too, so a serial queue can wait for an
// application to come forward); actions answer false when the application
// declines or is not running.
class Workspace {
  public:
    virtual ~Workspace() = default;

    // In launch order; terminated applications are left out.
    virtual QList<LYRunningApplication> runningApplications() = 0;
    virtual std::optional<LYRunningApplication> runningApplication(qint32 pid) = 0;
    // nullopt when no application is in front.
    virtual std::optional<LYRunningApplication> frontmostApplication() = 0;
    // Its process identifier; 0 when none.
    qint32 frontmostProcessIdentifier() {
        const std::optional<LYRunningApplication> front = frontmostApplication();
        return front ? front->pid : 0;
    }

    virtual bool activate(qint32 pid, unsigned options) = 0;
    virtual bool hide(qint32 pid) = 0;
    virtual bool unhide(qint32 pid) = 0;
    virtual bool terminate(qint32 pid) = 0;
    // Opens a URL with the application that handles its scheme (the system
    // settings' panes among them); false when nothing handles it.
    virtual bool openURL(const QString &url) = 0;

    // This process's own pid.
    virtual qint32 processIdentifier() = 0;
    // The icon the system shows for an application without one of its own.
    virtual QImage genericApplicationIcon() = 0;
    // The icon the system shows for the file at path: an application
    // bundle's own icon; the generic application icon for one without or
    // where the system knows no application.
    virtual QImage iconForFile(const QString &path) = 0;
    // The name the file manager shows for the file at path: an application
    // bundle's localized name, else the file's name.
    virtual QString displayName(const QString &path) = 0;

    // The path of the application registered for a bundle identifier; empty
    // when there is none.
    virtual QString urlForApplication(const QString &bundleIdentifier) = 0;
    // Launches the application at path, or brings it to the front when it
    // runs, and activates it. completion gets a null text on success or the
    // error's description; it may come on any thread. No shell is involved.
    virtual void openApplication(const QString &path,
                                 std::function<void(const QString &error)> completion) = 0;

    virtual LYNotificationCenter &notificationCenter() = 0;

    // The accessibility display setting "increase contrast": borders drawn
    // stronger where the program draws its own.
    virtual bool accessibilityDisplayShouldIncreaseContrast() = 0;
};
