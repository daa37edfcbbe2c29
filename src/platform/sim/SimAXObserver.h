#pragma once

#include "platform/LYAXObserver.h"

#include <memory>

class SimDesktop;

// An observer registered with the simulated desktop; deliveries hop to the
// main thread and are dropped once the observer is gone. It must not outlive
// the desktop.
class SimAXObserver : public LYAXObserver {
  public:
    SimAXObserver(SimDesktop &desktop, qint32 pid);
    ~SimAXObserver() override;

    int addNotification(const LYAXElement &element, const QString &notification) override;
    int removeNotification(const LYAXElement &element, const QString &notification) override;

  private:
    SimDesktop &desktop_;
    qint32 pid_;
    quint64 id_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
