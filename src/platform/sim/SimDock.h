#pragma once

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
// Thread-safe like the whole desktop.
class SimDock {
  public:
    struct Item {
        QString bundleID, name, path;
        QColor color;
        bool running = false;
        QRectF frame; // the icon, global, top-left origin
        bool operator==(const Item &) const = default;
    };

    // The icon size and the band the Dock takes from its display's edge.
    static constexpr double kIconSize = 48;
    static constexpr double kThickness = 68;

    explicit SimDock(SimDesktop &desktop) : desktop_(desktop) {}

    // Shows the Dock with these applications kept in it, in order; they need
    // not run.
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

  private:
    // Both under the desktop's lock.
    QList<Item> itemsLocked() const;
    QRectF frameLocked(qsizetype count) const;

    SimDesktop &desktop_;
    bool shown_ = false;
    SimDockOrientation orientation_ = SimDockOrientation::Bottom;
    QList<SimApplicationSpec> kept_;
};
