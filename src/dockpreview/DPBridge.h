#pragma once

#include <QPointF>
#include <QRectF>

// The bridge between a Dock icon and its preview panel: a quadrilateral from
// the icon's inner side (8 pt in) to the panel's facing edge (8 pt in), so the
// pointer can travel from the icon to the panel without the preview closing.
// Whether point lies in it (non-zero winding). edge: 0 bottom Dock (panel
// above), 1 left Dock (panel to the right), else right Dock (panel to the
// left). Global top-left coordinates.
bool DPInBridge(qint64 edge, const QPointF &point, const QRectF &icon, const QRectF &panel);
