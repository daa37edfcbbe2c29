/*
 * Passes the shell's calls on and keeps no state beyond the switcher itself. Running and event
 * routing go to the hub, the question whether an interaction is on goes to the app bar, and
 * settings, conflicts and dismissal go to the switcher.
 */
#include "app/LYAppSwitcherFeature.h"

#include "appswitcher/LYAppBar.h"
#include "input/LYEventHub.h"

void LYAppSwitcherFeature::start() {
    switcher_.hub().start();
}

void LYAppSwitcherFeature::stop() {
    switcher_.hub().stop();
}

bool LYAppSwitcherFeature::isEnabled() {
    return switcher_.isEnabled();
}

void LYAppSwitcherFeature::toggleEnabled() {
    switcher_.toggleEnabled();
}

bool LYAppSwitcherFeature::interactionActive() {
    return switcher_.appBar().interactionActive();
}

std::optional<QString> LYAppSwitcherFeature::conflictForKeyCode(quint32 keyCode, quint32 modifiers) {
    return switcher_.conflictForKeyCode(keyCode, modifiers);
}

// Replaces the function set before; the two are not chained.
void LYAppSwitcherFeature::setOnDiagnostic(Diagnostic fn) {
    switcher_.callbacks.onDiagnostic = std::move(fn);
}

// Asked in the other direction from conflictForKeyCode: here the switcher gets a way to ask about
// others' combinations.
void LYAppSwitcherFeature::setShortcutConflict(Conflict fn) {
    switcher_.shortcutConflict = std::move(fn);
}

void LYAppSwitcherFeature::dismissOverlay() {
    switcher_.dismissAppBar();
}

void LYAppSwitcherFeature::setWindowOverlayActive(bool active) {
    switcher_.hub().setWindowOverlayActive(active);
}

void LYAppSwitcherFeature::refreshEventRouting() {
    switcher_.hub().refreshEventRouting();
}
