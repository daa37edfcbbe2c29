#pragma once

#include "preview/LYPreviewSettingsStore.h"

// "dock-preview.json" in force. onApply is the preview's work after a
// successful save, in its order: cancel any preview, empty the warm cache,
// purge the catalog's thumbnails, start or stop the Dock observer when
// started, call onChange. onWillAlert cancels the preview, so no panel stays
// over the alert.
class LYDockPreviewStore : public LYPreviewSettingsStore {
  public:
    // The data folder's "dock-preview.json".
    LYDockPreviewStore();
    explicit LYDockPreviewStore(const QString &dataURL);

    bool loadBlocked() const { return blocked(); }
    // "enabled", and never while blocked.
    bool isEnabled() const { return config().value("enabled").toBool() && !loadBlocked(); }
};
