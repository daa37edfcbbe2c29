#pragma once

#include "dockpreview/LYDockTarget.h"

#include <QString>

// What a consumed click or scroll on a Dock icon asks for: the icon, the
// click behaviour (1 minimize the first window, 2 hide, 3 hide or show) or
// the scroll's action word, and the preview's pointer generation when the
// event came (a close in between voids it).
struct DPIconRequest {
    LYDockTarget target;
    int behavior = 0;
    QString action; // empty for a click
    quint64 pointerGeneration = 0;
};

// What a click or scroll request does once the application's windows are
// scanned (count windows, first in the scan's order).
struct DPIconStep {
    enum Kind { Nothing, ActivateApplication, Perform, ActivateWindow };
    Kind kind = Nothing;
    QString action;       // Perform: the window action on the first window
    qsizetype window = 0; // ActivateWindow: its index in the scan
};
// A click minimizes (only while its application is still frontmost; with
// "clickSingleOnly" and other than one window it activates the application
// instead); "next", "up" and "down" activate the second window, "previous"
// the last, with at least two; other actions run on the first window.
DPIconStep DPIconRequestStep(const DPIconRequest &request, qsizetype count, bool clickSingleOnly,
                             bool frontmost);
