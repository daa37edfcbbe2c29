/*
 * Keeps at most one panel as owner of the overlay and tells the focus dimmer and the app switcher
 * when that changes. Reports from a source that is not the owner are ignored once it has lost its
 * place.
 */
#include "app/QYOverlayCoordinator.h"

void QYOverlayCoordinator::overlaySourceActive(int source, bool active) {
    if (source == None)
        return;
    if (active)
        becameVisible(source);
    else
        wentAway(source);
}

void QYOverlayCoordinator::becameVisible(int source) {
    const int previous = overlayOwner_;
    // Set before the other panel is cancelled: when the window switcher takes over from the Dock
    // preview, the latter's report of closing no longer matches the owner and cannot clear it.
    overlayOwner_ = source;
    LYFeatureController *dimmer = features_.focusDimmer;
    if (dimmer)
        dimmer->setWindowSwitcherActive(true);
    // A new owner starts without a preview window; a repeated report from the same owner keeps the
    // current one.
    if (dimmer && source != previous)
        dimmer->setWindowSwitcherPreviewWindow(0, 0);
    if (source == WindowSwitcher) {
        if (features_.dockPreview)
            features_.dockPreview->cancel();
    } else if (previous == WindowSwitcher && features_.windowSwitcher) {
        features_.windowSwitcher->cancel();
    }
    if (features_.appSwitcher)
        features_.appSwitcher->setWindowOverlayActive(source == WindowSwitcher);
    refreshRouting();
}

void QYOverlayCoordinator::wentAway(int source) {
    // A late report of a panel that already lost ownership changes nothing.
    if (source != overlayOwner_)
        return;
    overlayOwner_ = None;
    if (LYFeatureController *dimmer = features_.focusDimmer) {
        dimmer->setWindowSwitcherPreviewWindow(0, 0);
        dimmer->setWindowSwitcherActive(false);
    }
    if (features_.appSwitcher)
        features_.appSwitcher->setWindowOverlayActive(false);
    refreshRouting();
}

void QYOverlayCoordinator::overlaySourcePreviewWindow(int source, quint32 windowNumber, qint32 processID) {
    if (source == None || source != overlayOwner_ || !features_.focusDimmer)
        return;
    features_.focusDimmer->setWindowSwitcherPreviewWindow(windowNumber, processID);
}

// Leaves overlayOwner_ alone; it is cleared when the owning panel reports that it went away.
void QYOverlayCoordinator::cancelSwitchingOverlays() {
    cancelPanels();
    if (features_.appSwitcher)
        features_.appSwitcher->dismissOverlay();
}

void QYOverlayCoordinator::cancelPanels() {
    if (features_.dockPreview)
        features_.dockPreview->cancel();
    if (features_.windowSwitcher)
        features_.windowSwitcher->cancel();
}

void QYOverlayCoordinator::refreshRouting() {
    if (features_.appSwitcher)
        features_.appSwitcher->refreshEventRouting();
}
