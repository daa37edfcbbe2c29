#pragma once

#include "platform/sim/SimApplication.h"
#include "platform/sim/SimDisplay.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimWindow.h"

#include <QMap>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <optional>
#include <vector>

class SimDesktop;

// A simulated desktop as a world file describes it at the start: displays
// with their Spaces, applications in launch order with their windows, the
// Dock, the pointer and the player. SimWorldFile reads it, every value
// checked, and build() makes it real in a fresh desktop.
struct SimWorldWindow {
    SimWindowSpec spec{};  // title, frame, level, every Space
    qsizetype display = 0; // the display holding most of it (an index in SimWorld::displays)
    int space = 0;         // 1-based among that display's Spaces; 0: its current one
    bool minimized = false;
    bool fullScreen = false;
    bool focused = false;
};

struct SimWorldApplication {
    SimApplicationSpec spec{};
    bool running = true; // else installed only: opening it (from the Dock) launches it
    bool hidden = false;
    std::vector<SimWorldWindow> windows{}; // back to front
    // Installed only: the windows it opens when launched; none given, a
    // regular application opens one.
    std::optional<QList<SimWindowSpec>> windowsAtLaunch{};
};

struct SimWorldDisplay {
    SimDisplaySpec spec{};
    int spaces = 1;       // ordinary Spaces
    int currentSpace = 1; // 1-based
};

struct SimWorldDock {
    SimDockOrientation orientation = SimDockOrientation::Bottom;
    QStringList kept{}; // bundle identifiers of applications of the world, in order
};

struct SimWorldTrack {
    QString title{}, artist{}, album{};
    double duration = 0; // seconds
};

// What the music application plays: the first of its tracks, from elapsed.
struct SimWorldPlayer {
    QString application{}; // a running application's bundle identifier
    bool playing = true;
    QList<SimWorldTrack> tracks{}; // at least one
    double elapsed = 0;            // seconds
};

struct SimWorld {
    std::vector<SimWorldDisplay> displays{}; // the main one first, its top left at (0, 0)
    std::vector<SimWorldApplication> applications{};
    std::optional<SimWorldDock> dock{};
    std::optional<QPointF> pointer{};
    std::optional<SimWorldPlayer> player{};

    // The displays by name, each with its number of Spaces.
    QMap<QString, int> displaySpaces() const;

    // Scales the whole world about the main display's top left (displays,
    // windows, the pointer) so that the union of its displays fits within
    // `area`; a world that fits stays as it is. Display edges are
    // rounded to whole points, so displays side by side stay side by side.
    void fitTo(const QSizeF &area);

    // Makes the world real in a desktop that has no display yet: the
    // applications launch a minute apart in their order, their windows open
    // in file order (the last one on top), each in its Space; full-screen
    // windows then enter their own Spaces, and the focused window comes to
    // the front with its application active. All of it was there before the
    // program started: none of it posts a notice.
    void build(SimDesktop &desktop) const;
};
