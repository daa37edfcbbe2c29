#pragma once

#include <optional>

class QWidget;

// Where a view sits in its parent, in points from the parent's edges: any of
// left, top, right and bottom distances, and a fixed width or height. Each
// axis needs two of its three values (left/right/width, top/bottom/height);
// a missing pair keeps the view's current position or size on that axis.
struct QYAnchor {
    std::optional<double> left{}, top{}, right{}, bottom{}, width{}, height{};
};

// Adds the view to the parent and keeps it at the anchor's frame while the
// parent resizes (what constraints to the parent's edges do). Pinning a view
// again replaces its earlier anchor.
void QYPin(QWidget *view, QWidget *parent, const QYAnchor &anchor);

// The view at (x, y, width, height) from the parent's top left.
void QYPlace(QWidget *view, QWidget *parent, double x, double y, double width, double height);

// The view pinned to all four edges of the parent, each inset by its distance;
// it grows and shrinks with the parent.
void QYStretch(QWidget *view, QWidget *parent, double left, double top, double right, double bottom);
