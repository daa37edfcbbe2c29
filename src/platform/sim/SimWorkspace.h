#pragma once

#include "platform/Workspace.h"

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
    qint32 processIdentifier() override;
    LYNotificationCenter &notificationCenter() override;

  private:
    SimDesktop &desktop_;
};
