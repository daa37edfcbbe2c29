#pragma once

#include "app/LYFeatureController.h"
#include "appswitcher/LYAppSwitcher.h"

// The app switcher as the shell coordinates it: the operations every feature
// offers, mapped onto the switcher and the event hub it owns. Main thread only.
class LYAppSwitcherFeature : public LYFeatureController {
  public:
    // On "switcher.json" in the data folder; nothing starts yet.
    LYAppSwitcherFeature() = default;

    LYAppSwitcher &switcher() { return switcher_; }

    // The hub: tap, health refresh, direct shortcuts.
    void start() override;
    void stop() override;

    bool isEnabled() override;
    void toggleEnabled() override;
    // The app-bar chord is held or its preview shows.
    bool interactionActive() override;
    std::optional<QString> conflictForKeyCode(quint32 keyCode, quint32 modifiers) override;

    void setOnDiagnostic(Diagnostic fn) override;
    void setShortcutConflict(Conflict fn) override;

    void dismissOverlay() override;
    void setWindowOverlayActive(bool active) override;
    void refreshEventRouting() override;

  private:
    LYAppSwitcher switcher_;
};
