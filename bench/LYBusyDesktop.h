#pragma once

#include "platform/sim/SimApplication.h"
#include "platform/sim/SimDesktop.h"

#include <vector>

// Fills a simulated desktop for a benchmark: one 4K display and `windows`
// windows of one size dealt in turn to `applications` applications
// (com.example.app0, …), cascaded 60 to a row so that frames differ.
// Answers the applications in launch order.
inline std::vector<SimApplication *> LYFillBusyDesktop(SimDesktop &desktop, int applications, int windows) {
    desktop.addDisplay({.bounds = QRectF(0, 0, 3840, 2160)});
    std::vector<SimApplication *> apps;
    for (int i = 0; i < applications; ++i)
        apps.push_back(&desktop.launchApplication({.bundleID = QStringLiteral("com.example.app%1").arg(i),
                                                   .name = QStringLiteral("App %1").arg(i)}));
    for (int i = 0; i < windows; ++i)
        apps[i % applications]->addWindow({.title = QStringLiteral("Document %1").arg(i),
                                           .frame = QRectF(10 + i % 60 * 20, 10 + i / 60 * 20, 900, 700)});
    return apps;
}
