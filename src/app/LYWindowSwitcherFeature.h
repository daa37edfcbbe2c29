/*
 * Adapts the window switcher to the interface the features share: calls are forwarded to the one
 * LYWindowSwitcher owned here, and each setter moves its function into the matching callback of
 * that object. The adapter keeps no state of its own, so a query always gives the switcher's
 * present answer. A setter replaces whatever that callback held before.
 */
#pragma once

#include "app/LYFeatureController.h"
#include "windowswitcher/LYWindowSwitcher.h"

// The window switcher as the shell coordinates it: the operations every
// feature offers, mapped onto the controller. Main thread only.
class LYWindowSwitcherFeature : public LYFeatureController {
  public:
    // On the store file at path; nothing starts yet.
    explicit LYWindowSwitcherFeature(const QString &path, LYWindowSwitcher::Parts parts = {})
        : switcher_(path, std::move(parts)) {}

    // Refers to the member itself, so it must not be used after this feature is destroyed.
    LYWindowSwitcher &switcher() { return switcher_; }

    // Its inventory, health timer and history.
    void start() override { switcher_.start(); }
    void stop() override { switcher_.stop(); }
    bool isEnabled() override { return switcher_.isEnabled(); }
    void toggleEnabled() override { switcher_.toggleEnabled(); }
    bool interactionActive() override { return switcher_.interactionActive(); }
    void cancel() override { switcher_.cancel(); }
    void setSessionAvailable(bool available) override { switcher_.setSessionAvailable(available); }
    std::optional<QString> conflictForKeyCode(quint32 keyCode, quint32 modifiers) override {
        return switcher_.conflictForKeyCode(keyCode, modifiers);
    }

    void setOnDiagnostic(Diagnostic fn) override { switcher_.onDiagnostic = std::move(fn); }
    void setOnChange(Notice fn) override { switcher_.onChange = std::move(fn); }
    void setShortcutConflict(Conflict fn) override { switcher_.shortcutConflict = std::move(fn); }
    // canPresent.
    void setGate(Gate fn) override { switcher_.canPresent = std::move(fn); }
    // Takes a Gate as setGate() does but fills a different callback, so tracking window use can be
    // allowed or refused independently of presenting.
    void setShouldTrackWindowUse(Gate fn) override { switcher_.shouldTrackWindowUse = std::move(fn); }
    void setOnVisibilityChanged(Visibility fn) override { switcher_.onVisibilityChanged = std::move(fn); }
    void setOnPreviewFocus(PreviewFocus fn) override { switcher_.onPreviewFocus = std::move(fn); }

    bool isVisible() override { return switcher_.isVisible(); }
    void showAll() override { switcher_.showAll(); }
    void showCurrentApplication() override { switcher_.showCurrentApplication(); }
    bool handleLocalKey(const InputEvent &key) override { return switcher_.handleLocalKey(key); }
    bool needsKeyboard() override { return switcher_.needsKeyboard(); }
    // The switcher's verdict is passed back unchanged, as in handleLocalKey().
    bool handleGlobalEvent(const InputEvent &event, quint32 type) override {
        return switcher_.handleGlobalEvent(event, type);
    }
    void cancelForSecureInput() override { switcher_.cancelForSecureInput(); }

  private:
    // Held by value: it is destroyed with the feature, along with the callbacks moved into it.
    LYWindowSwitcher switcher_;
};
