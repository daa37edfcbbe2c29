#pragma once

#include "platform/OwnWindows.h"

class SimDesktop;

// The program's windows as windows of its own application in the simulated
// world: shown ones are listed and ordered like any other application's.
// A window hidden and shown again comes back under a new number, as a closed
// and reopened window would.
class SimOwnWindows : public OwnWindows {
  public:
    explicit SimOwnWindows(SimDesktop &desktop) : desktop_(desktop) {}

    quint32 windowShown(const QString &title, const QRectF &frame, int level) override;
    void windowMoved(quint32 number, const QRectF &frame) override;
    void windowHidden(quint32 number) override;
    void setActivationPolicy(LYActivationPolicy policy) override;

  private:
    SimDesktop &desktop_;
};
