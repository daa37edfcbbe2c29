#pragma once

#include "platform/WindowServer.h"

#include <QVariantMap>

class SimDesktop;
class SimWindow;

// Window lists derived from the simulated desktop's windows and order. A
// window is on screen while it is in view in its Space, not minimized, and
// its application is not hidden.
class SimWindowServer : public WindowServer {
  public:
    explicit SimWindowServer(SimDesktop &desktop) : desktop_(desktop) {}

    QVariantList copyWindowList(LYWindowListScope scope, bool excludeDesktopElements) override;
    QVariantList copyWindowInfo(const QList<quint32> &windowNumbers) override;

  private:
    QVariantMap rowLocked(const SimWindow &window) const;

    SimDesktop &desktop_;
};
