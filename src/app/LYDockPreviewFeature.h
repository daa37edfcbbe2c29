#pragma once

#include "app/LYFeatureController.h"
#include "dockpreview/LYDockPreview.h"

// The Dock preview as the shell coordinates it: the operations every feature
// offers, mapped onto the controller. Main thread only.
class LYDockPreviewFeature : public LYFeatureController {
  public:
    // On "dock-preview.json" in the data folder, with trackpad swipes from
    // gestures when given; nothing starts yet.
    explicit LYDockPreviewFeature(std::unique_ptr<LYWindowGestures> gestures = nullptr)
        : preview_({}, std::move(gestures)) {}

    LYDockPreview &preview() { return preview_; }

    void start() override { preview_.start(); }
    void stop() override { preview_.stop(); }
    bool isEnabled() override { return preview_.isEnabled(); }
    void toggleEnabled() override { preview_.toggleEnabled(); }
    bool interactionActive() override { return preview_.interactionActive(); }
    void cancel() override { preview_.cancel(); }
    void setSessionAvailable(bool available) override { preview_.setSessionAvailable(available); }

    void setOnDiagnostic(Diagnostic fn) override { preview_.onDiagnostic = std::move(fn); }
    void setOnChange(Notice fn) override { preview_.onChange = std::move(fn); }
    // canPresent.
    void setGate(Gate fn) override { preview_.canPresent = std::move(fn); }
    void setOnVisibilityChanged(Visibility fn) override { preview_.onVisibilityChanged = std::move(fn); }
    void setOnPreviewFocus(PreviewFocus fn) override { preview_.onPreviewFocus = std::move(fn); }

    bool isVisible() override { return preview_.isVisible(); }
    bool handleLocalKey(const InputEvent &key) override { return preview_.handleLocalKey(key); }
    bool handleGlobalEvent(const InputEvent &event, quint32 type) override {
        return preview_.handleGlobalEvent(event, type);
    }
    bool needsPointer() override { return preview_.needsPointer(); }
    bool handlePointerEvent(const InputEvent &event, quint32 type) override {
        return preview_.handlePointerEvent(event, type);
    }

  private:
    LYDockPreview preview_;
};
