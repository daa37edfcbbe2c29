#pragma once

#include "platform/Workspace.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimWindow.h"

#include <QStringList>
#include <map>
#include <optional>

class SimDesktop;

// The workspace of the simulated desktop.
class SimWorkspace : public Workspace {
  public:
    explicit SimWorkspace(SimDesktop &desktop) : desktop_(desktop) {}

    QList<LYRunningApplication> runningApplications() override;
    std::optional<LYRunningApplication> runningApplication(qint32 pid) override;
    std::optional<LYRunningApplication> frontmostApplication() override;
    bool activate(qint32 pid, unsigned options) override;
    bool hide(qint32 pid) override;
    bool unhide(qint32 pid) override;
    bool terminate(qint32 pid) override;
    // Records the URL. The system settings' URLs open their pane there
    // (SimSystemSettings), false for a pane it does not have; any other URL
    // counts as handled.
    bool openURL(const QString &url) override;
    qint32 processIdentifier() override;
    QImage genericApplicationIcon() override; // a grey tile
    // Of the application bundle the world has at path (its running, quit or
    // installed application's; the name as the desktop's bundles name it).
    QImage iconForFile(const QString &path) override;
    QString displayName(const QString &path) override;
    LYNotificationCenter &notificationCenter() override;
    QString urlForApplication(const QString &bundleIdentifier) override;
    // A running application is activated and asked to reopen, as the Dock
    // asks it when its icon is clicked.
    void openApplication(const QString &path, std::function<void(const QString &error)> completion) override;
    bool accessibilityDisplayShouldIncreaseContrast() override;

    // --- steering ---
    // An application bundle on the disk (also in the desktop's bundles) that
    // need not run; opening it launches it, and the launched application
    // opens these windows, in order (without them a regular application opens
    // one window named after it, centred on the main display). Running
    // applications are found by their own paths.
    void installApplication(const SimApplicationSpec &spec,
                            std::optional<QList<SimWindowSpec>> windowsAtLaunch = std::nullopt);
    // Opening path reports text as its error (a null text clears it).
    void failOpening(const QString &path, const QString &text);
    // Every path opened, in order.
    QStringList openedPaths() const;

    // The user turns "increase contrast" on or off (off at first).
    void setIncreaseContrast(bool on);

    // Spy: the URLs opened, in order.
    QStringList openedURLs() const;

  private:
    friend class SimDesktop;

    SimDesktop &desktop_;
    // Under the desktop's lock.
    struct Installed {
        SimApplicationSpec spec;
        std::optional<QList<SimWindowSpec>> windowsAtLaunch;
    };
    // A launched application's bundle, when none was installed at its path:
    // after it quits, it opens again as one installed there that never ran.
    void launchedLocked(const SimApplicationSpec &spec);
    // Launches an installed application with the windows it opens at launch.
    SimApplication &launchLocked(const Installed &installed);
    QImage bundleIconLocked(const QString &path) const;
    QRectF firstWindowFrameLocked() const;

    std::map<QString, Installed> installed_; // by path
    std::map<QString, QString> openFailures_;
    QStringList opened_;
    QStringList openedURLs_;
    bool increaseContrast_ = false;
    // The records last answered, shared with the callers as the system
    // shares its running-application objects; made again after a launch, a
    // termination or another change of what they hold, and only their
    // "active" flags brought up to date when another application comes to
    // the front.
    QList<LYRunningApplication> records_;
    std::optional<quint64> recordsMadeAt_; // the desktop's application changes
    qint32 recordsFront_ = 0;
};
