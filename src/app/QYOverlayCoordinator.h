#pragma once

#include "app/QYFeatureSet.h"

// Keeps the window switcher's and the Dock preview's panels from showing at
// the same time, tells the focus dimmer which window a panel previews, and
// makes the app bar stand aside while the window switcher owns the screen.
// Main thread only.
class QYOverlayCoordinator {
  public:
    enum Source : int { None = 0, WindowSwitcher = 1, DockPreview = 2 };

    explicit QYOverlayCoordinator(const QYFeatureSet &features) : features_(features) {}

    int overlayOwner() const { return overlayOwner_; }

    void overlaySourceActive(int source, bool active);
    void overlaySourcePreviewWindow(int source, quint32 windowNumber, qint32 processID);
    // Dock preview, window switcher, app bar, in this order.
    void cancelSwitchingOverlays();
    // A change of the screen parameters leaves the app bar alone.
    void cancelPanels();

  private:
    void becameVisible(int source);
    void wentAway(int source);
    void refreshRouting();

    const QYFeatureSet &features_;
    int overlayOwner_ = None;
};
