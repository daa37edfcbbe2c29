#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

// Placement geometry of the quick layout. Every rectangle is in points in
// global coordinates with the origin at the top left of the first screen and
// y growing downwards, as Accessibility positions and window-server bounds
// are. Pure functions; any thread.

// Frames compare with this tolerance per coordinate everywhere in the quick
// layout: cycling, the already-there test, write verification, the stack.
inline constexpr double QLTolerance = 3;

// One screen as the quick layout sees it.
struct QLScreenRecord {
    QString id;   // the display's UUID, or "" when the system has none
    QString name; // the localized name, or "显示器"
    QRectF rect;  // the usable area, without menu bar and Dock
    std::optional<QRectF> full;

    // The whole frame; records made without one use the usable area.
    QRectF wholeFrame() const { return full.value_or(rect); }
};

// Finite values and a width and height above 0: a frame a window can have.
bool QLUsableFrame(const QRectF &rect);

// x, y, width and height each within QLTolerance.
bool QLAgrees(const QRectF &a, const QRectF &b);
bool QLOriginAgrees(const QRectF &a, const QRectF &b);
bool QLSizeAgrees(const QRectF &a, const QRectF &b);

// A frame of this size at origin, moved per axis so that it ends inside area
// and, when it is larger than area, starts at area's edge.
QRectF QLClampedInto(const QPointF &origin, const QSizeF &size, const QRectF &area);

// {"x", "y", "width", "height"} and back; a missing key reads as 0.
QJsonObject QLRect(const QRectF &rect);
QRectF QLReadRect(const QJsonObject &rect);
// Four finite, non-Boolean numbers within ±100000, at least 80 wide and 60 high.
bool QLValidRect(const QJsonValue &rect);

// The record whose usable area holds the largest part of rect; ties and a
// rectangle that touches none go to the earlier record. Null for no records.
const QLScreenRecord *QLScreenForRect(const QList<QLScreenRecord> &screens, const QRectF &rect);

// The rectangle of a named action on a usable area, for a window now at current.
QRectF QLGeometry(const QString &action, const QRectF &current, const QRectF &usable);

// A region's "scale" as a truth value: a Boolean, or a number other than 0.
bool QLRegionScales(const QJsonObject &region);

// A custom region on a target display: its offset from the usable area's
// corner kept (or scaled with "scale"), clamped into the target's usable area.
QRectF QLRegionRect(const QJsonObject &region, const QLScreenRecord &target);
