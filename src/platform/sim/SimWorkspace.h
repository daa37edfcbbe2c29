#pragma once

#include "platform/Workspace.h"

#include <QStringList>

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
    // Records the URL; every URL is handled.
    bool openURL(const QString &url) override;
    qint32 processIdentifier() override;
    LYNotificationCenter &notificationCenter() override;

    // Spy: the URLs opened, in order.
    QStringList openedURLs() const;

  private:
    SimDesktop &desktop_;
    QStringList openedURLs_;
};
