#pragma once

#include "app/LYFeatureController.h"
#include "quicklayout/LYQuickLayout.h"

// The quick layout as the shell coordinates it: the operations every feature
// offers, mapped onto the controller. Main thread only.
class LYQuickLayoutFeature : public LYFeatureController {
  public:
    // On the store file at path; nothing starts yet.
    explicit LYQuickLayoutFeature(const QString &path) : quickLayout_(path) {}

    LYQuickLayout &quickLayout() { return quickLayout_; }

    // Its hot keys.
    void start() override { quickLayout_.start(); }
    void stop() override { quickLayout_.stop(); }
    std::optional<QString> conflictForKeyCode(quint32 keyCode, quint32 modifiers) override {
        return quickLayout_.conflictForKeyCode(keyCode, modifiers);
    }

    // Its two pages: the named places and the custom regions.
    QWidget *viewForRegions(bool regions, QWidget *host) override {
        return quickLayout_.viewForRegions(regions, host);
    }

    void setOnDiagnostic(Diagnostic fn) override { quickLayout_.onDiagnostic = std::move(fn); }
    void setShortcutConflict(Conflict fn) override { quickLayout_.shortcutConflict = std::move(fn); }
    // canApply.
    void setGate(Gate fn) override { quickLayout_.canApply = std::move(fn); }
    void setOnWindowGeometryChanged(Notice fn) override {
        quickLayout_.onWindowGeometryChanged = std::move(fn);
    }

  private:
    LYQuickLayout quickLayout_;
};
