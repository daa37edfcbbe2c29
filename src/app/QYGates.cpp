/*
 * Decides whether a feature may act by combining the shell's flags, the interactions of the other
 * features and the owner of the overlay, all read afresh on each call.
 */
#include "app/QYGates.h"

#include "app/QYOverlayCoordinator.h"

bool QYGates::shellQuiet() const {
    return !state_.busy && !QYShellState::ask(state_.editorOpen) && !QYShellState::ask(state_.hasSheet) &&
           !QYShellState::ask(state_.hasModalWindow) && state_.sessionActive;
}

// Does not build on shellQuiet(), so an open editor does not refuse a quick layout, while a sheet
// does.
bool QYGates::quickLayoutCanApply() const {
    // The quick layout refuses a modal window itself.
    return state_.sessionActive && !state_.busy && !QYFeatureSet::interacting(features_.windowSwitcher) &&
           !QYFeatureSet::interacting(features_.dockPreview) &&
           !QYFeatureSet::interacting(features_.appSwitcher) && !QYShellState::ask(state_.hasSheet);
}

bool QYGates::windowSwitcherCanPresent() const {
    return shellQuiet();
}

// Looks at neither editor, sheet nor session; only an operation, the Dock preview's overlay or an
// app switcher interaction stops the recording.
bool QYGates::shouldTrackWindowUse() const {
    return !state_.busy && overlay_.overlayOwner() != QYOverlayCoordinator::DockPreview &&
           !QYFeatureSet::interacting(features_.appSwitcher);
}

// The window switcher is checked both for an interaction and for overlay ownership, and either one
// refuses.
bool QYGates::dockPreviewCanPresent() const {
    const bool suspended = features_.focusDimmer && features_.focusDimmer->isPresentationSuspended();
    return !suspended && shellQuiet() && !QYFeatureSet::interacting(features_.windowSwitcher) &&
           !QYFeatureSet::interacting(features_.appSwitcher) &&
           overlay_.overlayOwner() != QYOverlayCoordinator::WindowSwitcher;
}

bool QYGates::updateCanProceed() const {
    return shellQuiet() && !QYFeatureSet::interacting(features_.windowSwitcher) &&
           !QYFeatureSet::interacting(features_.dockPreview) &&
           !QYFeatureSet::interacting(features_.appSwitcher);
}
