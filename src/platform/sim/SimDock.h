#pragma once

#include "platform/Accessibility.h"
#include "platform/sim/SimApplication.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <optional>

class SimDesktop;

enum class SimDockOrientation { Bottom, Left, Right };

// The Dock of the simulated desktop: a row of application icons along one
// edge of the main display, the kept applications first, then the other
// running regular ones in launch order. A desktop starts without one.
//
// Showing it starts the Dock process ("com.apple.dock"), as the system's
// Dock: one window-list row at the Dock's level covering the band along its
// edge of the main display; Accessibility elements for its list of icons and
// for each icon ("AXDockItem", "AXApplicationDockItem", the application's
// file URL, the icon's frame); and "AXSelectedChildrenChanged" on its
// application element whenever the pointer comes onto another icon or leaves
// the icons. Quitting the process leaves the icons drawn but answers nothing.
// Thread-safe like the whole desktop.
class SimDock {
  public:
    struct Item {
        QString bundleID, name, path;
        QColor color;
        bool running = false;
        QRectF frame; // the icon, global, top-left origin
        bool operator==(const Item &) const = default;
        // The application's icon, as every view of the world draws it.
        QImage icon() const { return SimApplication::tileIcon(color, name); }
    };

    // The icon size and the band the Dock takes from its display's edge.
    static constexpr double kIconSize = 48;
    static constexpr double kThickness = 68;
    static constexpr quint32 kWindowNumber = 64;             // below every application window's number
    static constexpr quint64 kElementBit = quint64(1) << 36; // Accessibility objects of the Dock
    static constexpr quint64 kItemBit = quint64(1) << 37;    // with the icon's index in the low bits

    explicit SimDock(SimDesktop &desktop) : desktop_(desktop) {}

    // Shows the Dock with these applications kept in it, in order; they need
    // not run (an empty path is "/Applications/<name>.app").
    void show(SimDockOrientation orientation, const QList<SimApplicationSpec> &kept);
    bool isShown() const;
    SimDockOrientation orientation() const;
    // The margins the Dock and the menu bar take from a display's visible frame.
    static QMarginsF reservedMargins(SimDockOrientation orientation);

    // Empty while the Dock is not shown.
    QList<Item> items() const;
    QRectF frame() const; // its background, around the icons
    std::optional<Item> itemAt(const QPointF &point) const;

    // The Dock's preference domain as the system keeps it: "orientation" and
    // the kept applications' "persistent-apps" tiles.
    QVariantMap preferences() const;

    // The running Dock process; 0 when none.
    qint32 processIdentifier() const;

  private:
    friend class SimAccessibility;
    friend class SimDesktop;
    friend class SimWindowServer;

    // All under the desktop's lock.
    qint32 processLocked() const;
    // The Dock's window-list row, while it is shown and its process runs.
    std::optional<QVariantMap> windowRowLocked() const;
    // The band along the Dock's edge of the main display that its window covers.
    std::optional<QRectF> mainBoundsLocked() const;
    QRectF windowFrameLocked() const;
    // Reads of the Dock process's elements; nullopt for an element of another process.
    std::optional<LYAXValueResult> readLocked(const LYAXElement &element, const QString &attribute) const;
    LYAXElementResult elementAtLocked(const QPointF &point) const;
    // Posts the hover notice when the icon under the pointer changed; no
    // icon is under a pointer off the desktop.
    void pointerMovedLocked(const std::optional<QPointF> &location);

    // Both under the desktop's lock.
    QList<Item> itemsLocked() const;
    QRectF frameLocked(qsizetype count) const;

    SimDesktop &desktop_;
    bool shown_ = false;
    SimDockOrientation orientation_ = SimDockOrientation::Bottom;
    QList<SimApplicationSpec> kept_;
    qsizetype hovered_ = -1; // index of the icon under the pointer; -1 for none
};
