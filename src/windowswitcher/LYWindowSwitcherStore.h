#pragma once

#include "preview/LYPreviewSettingsStore.h"

// "window-switcher.json" in force. onApply is the switcher's work after a
// successful save, in its order: invalidate the window inventory, start or
// stop the history, purge the picker's thumbnails, re-register the hot keys,
// update the gestures, call onChange.
class LYWindowSwitcherStore : public LYPreviewSettingsStore {
  public:
    // The data folder's "window-switcher.json".
    LYWindowSwitcherStore();
    explicit LYWindowSwitcherStore(const QString &dataURL);

    bool writeBlocked() const { return blocked(); }
    bool isEnabled() const { return config().value("enabled").toBool(); }
};
