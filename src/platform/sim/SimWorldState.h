#pragma once

#include "platform/Workspace.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimWindowPicture.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

class SimDesktop;
class SymbolicHotKeys;

// The simulated world at one moment, as a person would see it and a check
// from outside would read it: what the viewer draws, what a click lands on,
// and what the state dump writes. Plain values; two equal snapshots look
// alike. Main thread (it reads the event stream and the hot keys).
struct SimWorldState {
    struct Display {
        quint32 id = 0;
        QString name, uuid;
        QRectF frame, visibleFrame; // global, top-left origin
        bool main = false;
        QList<quint64> spaces; // in order, full-screen ones included
        quint64 currentSpace = 0;
        bool operator==(const Display &) const = default;
    };
    struct Window {
        quint32 number = 0;
        qint32 pid = 0;
        QString application, applicationName, title; // bundle identifier, name
        QColor color;                                // its application's
        QRectF frame;
        quint64 space = 0; // 0: every Space
        int level = 0;
        double alpha = 1;
        bool onScreen = false;
        bool focused = false; // the focused window of the frontmost application
        bool minimized = false;
        bool fullScreen = false;
        bool own = false;                    // one of the program's real windows
        bool panel = false;                  // of those, a panel
        bool clickThrough = false;           // clicks pass to the windows below
        QColor shade{};                      // of a shade of the program's, its one colour
        std::optional<SimPaneRow> paneRow{}; // of a settings pane, the row it shows
        bool operator==(const Window &) const = default;
    };
    struct Application {
        qint32 pid = 0;
        QString bundleID, name;
        LYActivationPolicy activationPolicy = LYActivationPolicy::Regular;
        bool active = false;
        bool hidden = false;
        bool operator==(const Application &) const = default;
    };
    struct Player {
        QString application; // bundle identifier
        QString title, artist;
        bool playing = false;
        // Seconds into the track when playback last changed (it started,
        // paused, sought or skipped): the clock runs on from there unseen.
        double elapsed = 0;
        bool operator==(const Player &) const = default;
    };
    struct HotKey {
        quint32 keyCode = 0;
        quint32 modifiers = 0; // Carbon masks
        bool operator==(const HotKey &) const = default;
    };

    QList<Display> displays;                           // the main one first
    QList<Window> windows;                             // open ones, front to back
    QList<Application> applications;                   // running ones, in launch order
    std::optional<SimDockOrientation> dockOrientation; // none: no Dock
    QRectF dockFrame;
    QList<SimDock::Item> dockItems;
    std::optional<QPointF> pointer; // none: off the desktop
    quint64 modifierFlags = 0;
    bool screenLocked = false;
    bool accessibilityTrusted = true, screenRecordingPermitted = true; // this program's permissions
    std::optional<bool> commandTab, commandShiftTab;                   // the symbolic hot keys, when readable
    QList<HotKey> hotKeys;                                             // registered global hot keys
    std::optional<Player> player;                                      // what the now-playing service reports

    // symbolicHotKeys may be null: the two stay unknown.
    static SimWorldState read(SimDesktop &desktop, SymbolicHotKeys *symbolicHotKeys = nullptr);

    // The window a click at point lands on: the frontmost one on screen there
    // that is not click-through. The program's own windows count; they are
    // real windows above the viewer.
    const Window *windowAt(const QPointF &point) const;
    const SimDock::Item *dockItemAt(const QPointF &point) const;
    // The Dock icon under the pointer; none while the pointer is off the desktop.
    const SimDock::Item *hoveredDockItem() const;
    const Window *focusedWindow() const;
    const Application *frontmost() const;

    // The dump's document (README: "The state dump").
    QJsonObject toJson() const;

    bool operator==(const SimWorldState &) const = default;
};
