#pragma once

#include "app/QYFeatureSet.h"
#include "app/QYShellState.h"

class QYOverlayCoordinator;

// The questions by which a feature asks whether it may act now. Each is a
// conjunction evaluated in order from the delegate's state at the moment of
// the call; none waits or does input or output, so they may be asked from
// inside event handling. Main thread only.
class QYGates {
  public:
    QYGates(const QYShellState &state, const QYFeatureSet &features, const QYOverlayCoordinator &overlay)
        : state_(state), features_(features), overlay_(overlay) {}

    // Quick layout, when one of its hot keys fires.
    bool quickLayoutCanApply() const;
    // Window switcher, before its panel opens.
    bool windowSwitcherCanPresent() const;
    // Window switcher's window-use history, before it records a focus change.
    bool shouldTrackWindowUse() const;
    // Dock preview, before its panel opens or an icon click or scroll acts.
    bool dockPreviewCanPresent() const;
    // Update controller, before it proceeds.
    bool updateCanProceed() const;

  private:
    // Not busy, editor not open, no sheet, not modal, session.
    bool shellQuiet() const;

    const QYShellState &state_;
    const QYFeatureSet &features_;
    const QYOverlayCoordinator &overlay_;
};
