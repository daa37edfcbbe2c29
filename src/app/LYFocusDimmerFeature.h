/*
 * Hands the shell's calls straight to a dimmer it owns. The shell's news of the window switcher,
 * moved windows and pointer presses goes in through the forwarding methods, and the dimmer reports
 * back through the three callbacks stored in it. Operations not overridden here keep the base
 * class's neutral answers, so interactionActive() is false even while the dimmer is dimming.
 */
#pragma once

#include "app/LYFeatureController.h"
#include "focus/LYFocusDimmer.h"

// The focus dimmer as the shell coordinates it: the operations every feature
// offers, mapped onto the controller. Main thread only.
class LYFocusDimmerFeature : public LYFeatureController {
  public:
    // On "focus.json" in the data folder; nothing starts yet.
    LYFocusDimmerFeature() = default;

    LYFocusDimmer &dimmer() { return dimmer_; }

    void start() override { dimmer_.start(); }
    void stop() override { dimmer_.stop(); }
    bool isEnabled() override { return dimmer_.isEnabled(); }
    void toggleEnabled() override { dimmer_.toggleEnabled(); }
    bool isPresentationSuspended() override { return dimmer_.isPresentationSuspended(); }

    void setOnDiagnostic(Diagnostic fn) override { dimmer_.onDiagnostic = std::move(fn); }
    void setOnChange(Notice fn) override { dimmer_.onChange = std::move(fn); }
    void setOnPresentationSuspended(Notice fn) override { dimmer_.onPresentationSuspended = std::move(fn); }

    void setWindowSwitcherActive(bool active) override { dimmer_.setWindowSwitcherActive(active); }
    void setWindowSwitcherPreviewWindow(quint32 windowNumber, qint32 processID) override {
        dimmer_.setWindowSwitcherPreviewWindow(windowNumber, processID);
    }
    void windowGeometryDidChange() override { dimmer_.windowGeometryDidChange(); }
    QWidget *embeddedViewForWindow(QWidget *host) override { return dimmer_.embeddedViewForWindow(host); }
    // Called inside the event tap's callback, so time spent here holds up the click; work that can
    // wait belongs in observePointerDown.
    void preparePointerDown(QPointF location) override { dimmer_.preparePointerDown(location); }
    void observePointerDown(QPointF location, quint64 timestamp) override {
        dimmer_.observePointerDown(location, timestamp);
    }

  private:
    // Held by value, so a reference from dimmer() is valid only as long as this feature.
    LYFocusDimmer dimmer_;
};
