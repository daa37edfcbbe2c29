#pragma once

#include "app/LYFeatureController.h"

// The feature controllers the delegate holds; a feature not in this build is
// null and every coordination step skips it.
struct QYFeatureSet {
    LYFeatureController *appSwitcher = nullptr;
    LYFeatureController *quickLayout = nullptr;
    LYFeatureController *focusDimmer = nullptr;
    LYFeatureController *windowSwitcher = nullptr;
    LYFeatureController *dockPreview = nullptr;

    static bool interacting(LYFeatureController *feature) { return feature && feature->interactionActive(); }
};
