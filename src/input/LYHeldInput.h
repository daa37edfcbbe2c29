#pragma once

#include "input/LYKeyCodeSet.h"

#include <QtGlobal>
#include <set>

// Keys and buttons whose down a route swallowed and whose up is still due.
// Key codes and button numbers each keep their own set, so they never meet.
struct LYHeldInput {
    LYKeyCodeSet suppressedKeys;            // taken by the app bar
    LYKeyCodeSet windowSuppressedKeys;      // consumed by the window route
    std::set<qint64> dockSuppressedButtons; // consumed by the Dock pointer route

    bool empty() const {
        return suppressedKeys.empty() && windowSuppressedKeys.empty() && dockSuppressedButtons.empty();
    }
    void clear() {
        suppressedKeys.clear();
        windowSuppressedKeys.clear();
        dockSuppressedButtons.clear();
    }
};
