/*
 * Connects the feature controllers that exist to the shell by installing callbacks on them and by
 * handing out page, command and key functions that call into them. Most of these functions hold
 * the feature pointer found at wiring time, so a null feature is skipped then. The event hub's
 * callbacks instead hold the address of the feature set and look the feature up on each call.
 * Gates, conflict chain, overlay coordinator and shell state are captured by reference and must
 * outlive the callbacks that use them.
 */
#include "app/QYFeatureWiring.h"

#include "app/QYConflictChain.h"
#include "app/QYGates.h"
#include "app/QYMenuCommands.h"
#include "app/QYOverlayCoordinator.h"
#include "app/QYShellState.h"
#include "app/QYWindowShortcuts.h"
#include "base/Dispatch.h"
#include "input/LYEventHubCallbacks.h"

namespace {

// Both the prefix and the log function are copied into the callback, so the caller's arguments may
// go away after wiring. A Dock preview line "x" reaches the log as "Dock 预览：x".
void diagnostics(LYFeatureController *feature, const QString &prefix,
                 const std::function<void(const QString &)> &log) {
    if (feature)
        feature->setOnDiagnostic([prefix, log](const QString &line) { log(prefix + line); });
}

using Conflict = QYConflictChain::Answer (QYConflictChain::*)(quint32, quint32) const;

// The chain's method is passed as a member pointer, so one helper serves the three features that
// each ask a different chain. The chain itself is held by reference.
void conflicts(LYFeatureController *feature, const QYConflictChain &chain, Conflict ask) {
    if (feature)
        feature->setShortcutConflict(
            [&chain, ask](quint32 keyCode, quint32 modifiers) { return (chain.*ask)(keyCode, modifiers); });
}

// The source number is bound into both callbacks, which lets the coordinator tell whose report it
// receives and ignore those of a panel that no longer owns the overlay.
void overlayReports(LYFeatureController *feature, QYOverlayCoordinator &overlay, int source) {
    if (!feature)
        return;
    feature->setOnVisibilityChanged(
        [&overlay, source](bool visible) { overlay.overlaySourceActive(source, visible); });
    feature->setOnPreviewFocus([&overlay, source](quint32 window, qint32 pid) {
        overlay.overlaySourcePreviewWindow(source, window, pid);
    });
}

// A feature's page, asked of the feature itself; none for a feature not in
// this build.
QYWorkspaceWindow::Pages::Provider page(LYFeatureController *feature) {
    // An empty provider, not one returning null, marks the page as absent.
    if (!feature)
        return {};
    return [feature](QWidget *host) { return feature->embeddedViewForWindow(host); };
}

QYWindowShortcuts::KeyHandler localKey(LYFeatureController *feature) {
    if (!feature)
        return {};
    return [feature](const InputEvent &key) { return feature->handleLocalKey(key); };
}

} // namespace

void QYFeatureWiring::wire(const QYFeatureSet &features, QYOverlayCoordinator &overlay, const QYGates &gates,
                           const QYConflictChain &chain, const std::function<void(const QString &)> &log) {
    diagnostics(features.appSwitcher, kAppSwitcherPrefix, log);
    diagnostics(features.quickLayout, kQuickLayoutPrefix, log);
    diagnostics(features.focusDimmer, kFocusDimmerPrefix, log);
    diagnostics(features.windowSwitcher, kWindowSwitcherPrefix, log);
    diagnostics(features.dockPreview, kDockPreviewPrefix, log);

    conflicts(features.quickLayout, chain, &QYConflictChain::forQuickLayout);
    conflicts(features.appSwitcher, chain, &QYConflictChain::forAppSwitcher);
    conflicts(features.windowSwitcher, chain, &QYConflictChain::forWindowSwitcher);

    // The gates are asked inside the callbacks, so each answer reflects the state at that moment
    // and not at wiring time.
    if (features.quickLayout)
        features.quickLayout->setGate([&gates] { return gates.quickLayoutCanApply(); });
    if (features.windowSwitcher) {
        features.windowSwitcher->setGate([&gates] { return gates.windowSwitcherCanPresent(); });
        features.windowSwitcher->setShouldTrackWindowUse([&gates] { return gates.shouldTrackWindowUse(); });
    }
    if (features.dockPreview)
        features.dockPreview->setGate([&gates] { return gates.dockPreviewCanPresent(); });

    // The dimmer is captured by value here, so this callback keeps the pointer from wiring time,
    // which may be null.
    if (features.quickLayout)
        features.quickLayout->setOnWindowGeometryChanged([focus = features.focusDimmer] {
            if (focus)
                focus->windowGeometryDidChange();
        });
    // When the dimmer suspends its presentation, both panels and the app switcher's overlay are
    // taken down with it.
    if (features.focusDimmer)
        features.focusDimmer->setOnPresentationSuspended([&overlay] { overlay.cancelSwitchingOverlays(); });

    overlayReports(features.windowSwitcher, overlay, QYOverlayCoordinator::WindowSwitcher);
    overlayReports(features.dockPreview, overlay, QYOverlayCoordinator::DockPreview);

    // A settings change of these may change which input the event tap must take.
    for (LYFeatureController *feature :
         {features.dockPreview, features.windowSwitcher, features.focusDimmer}) {
        // The routing is refreshed through the app switcher; without that feature a settings
        // change has nothing to do here.
        if (feature)
            feature->setOnChange([appSwitcher = features.appSwitcher] {
                if (appSwitcher)
                    appSwitcher->refreshEventRouting();
            });
    }
}

// The callbacks read the set when they run, not when they are made: a
// feature torn down is taken out of the set first, and the hub may still ask.
void QYFeatureWiring::wireEventHub(LYEventHubCallbacks &hub, std::function<void()> &onWillActivateApplication,
                                   const QYFeatureSet &features) {
    // The lambdas copy this pointer, so they see a feature set to null later, but the set must
    // stay at the same address.
    const QYFeatureSet *const set = &features;

    hub.focusPointerNeeded = [set] { return set->focusDimmer && set->focusDimmer->isEnabled(); };
    // The tap callback returns before the dimmer looks at the click.
    hub.onFocusPointerDown = [set](QPointF location, quint64 timestamp) {
        if (!set->focusDimmer)
            return;
        // This part runs at once inside the tap callback; only the observation below is put off to
        // the main loop.
        set->focusDimmer->preparePointerDown(location);
        // The dimmer is tested again because it may have left the set between the click and this
        // queued call.
        LYMainAsync([set, location, timestamp] {
            if (set->focusDimmer)
                set->focusDimmer->observePointerDown(location, timestamp);
        });
    };
    // The Dock preview needs the keyboard only during an interaction, while the window switcher
    // decides for itself.
    hub.windowKeyboardNeeded = [set] {
        return (set->windowSwitcher && set->windowSwitcher->needsKeyboard()) ||
               QYFeatureSet::interacting(set->dockPreview);
    };
    hub.dockPointerNeeded = [set] { return set->dockPreview && set->dockPreview->needsPointer(); };
    hub.onDockPointerEvent = [set](const InputEvent &event, quint32 type) {
        return set->dockPreview && set->dockPreview->handlePointerEvent(event, type);
    };
    // The window switcher is asked first; when it returns true, the Dock preview does not see the
    // event.
    hub.onWindowEvent = [set](const InputEvent &event, quint32 type) {
        return (set->windowSwitcher && set->windowSwitcher->handleGlobalEvent(event, type)) ||
               (set->dockPreview && set->dockPreview->handleGlobalEvent(event, type));
    };
    onWillActivateApplication = [set] {
        if (set->dockPreview)
            set->dockPreview->cancel();
    };
    // Takes down the Dock preview as well as the window switcher.
    hub.cancelWindowSwitcher = [set] {
        if (set->dockPreview)
            set->dockPreview->cancel();
        if (set->windowSwitcher)
            set->windowSwitcher->cancel();
    };
    // The window switcher has its own cancellation for secure input, while the Dock preview uses
    // the ordinary one.
    hub.onSecureInputBegan = [set] {
        if (set->dockPreview)
            set->dockPreview->cancel();
        if (set->windowSwitcher)
            set->windowSwitcher->cancelForSecureInput();
    };
}

void QYFeatureWiring::wirePages(QYWorkspaceWindow::Pages &pages, const QYFeatureSet &features) {
    pages.dockPreview = page(features.dockPreview);
    pages.windowSwitcher = page(features.windowSwitcher);
    pages.focus = page(features.focusDimmer);
    // This page also depends on a regions flag, so page() does not fit. Without the feature the
    // existing provider is left as it is, whereas the three above are overwritten with an empty
    // one.
    if (LYFeatureController *quick = features.quickLayout)
        pages.quickLayout = [quick](bool regions, QWidget *host) {
            return quick->viewForRegions(regions, host);
        };
}

// Must run before QYMainMenu::make(), which copies each command into its menu action; a command
// filled in later would not reach the menu. Without a window switcher both commands are left
// untouched. The busy flag is read when the command runs.
void QYFeatureWiring::wireWindowCommands(QYMenuCommands &commands, const QYFeatureSet &features,
                                         const QYShellState &state) {
    LYFeatureController *const windows = features.windowSwitcher;
    if (!windows)
        return;
    commands.showAllWindows = [windows, &state] {
        if (!state.busy)
            windows->showAll();
    };
    commands.showApplicationWindows = [windows, &state] {
        if (!state.busy)
            windows->showCurrentApplication();
    };
}

// Both handlers are assigned in any case, so a missing feature replaces an earlier handler with an
// empty one.
void QYFeatureWiring::wireLocalKeys(QYWindowShortcuts &shortcuts, const QYFeatureSet &features) {
    shortcuts.windowSwitcherKey = localKey(features.windowSwitcher);
    shortcuts.dockPreviewKey = localKey(features.dockPreview);
}

void QYFeatureWiring::start(const QYFeatureSet &features) {
    for (LYFeatureController *feature : {features.dockPreview, features.windowSwitcher, features.appSwitcher,
                                         features.focusDimmer, features.quickLayout})
        if (feature)
            feature->start();
}

// Not the reverse of start(): the app switcher goes last, so it is still running while the
// features whose changes refresh its event routing are stopped.
void QYFeatureWiring::stop(const QYFeatureSet &features) {
    for (LYFeatureController *feature : {features.quickLayout, features.dockPreview, features.windowSwitcher,
                                         features.focusDimmer, features.appSwitcher})
        if (feature)
            feature->stop();
}
