#pragma once

#include "platform/Preferences.h"

class SimDock;

// The preference domains of a program on the simulated desktop: the Dock's
// domain ("com.apple.dock") comes from the simulated Dock while it is shown,
// so that the Dock a person sees is the Dock the features read; every other
// domain, and the Dock's when no Dock is shown, from other. Any thread.
class SimDockPreferences : public Preferences {
  public:
    SimDockPreferences(SimDock &dock, Preferences &other) : dock_(dock), other_(other) {}

    using Preferences::domain;
    std::optional<QVariantMap> domain(const QString &name, QString *unreadable) override;

  private:
    SimDock &dock_;
    Preferences &other_;
};
