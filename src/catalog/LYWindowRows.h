#pragma once

#include "catalog/LYWindowItem.h"

#include <QList>
#include <QRectF>
#include <QVariant>
#include <QVariantList>
#include <optional>

// One row of the window server's list as the scan reads it. Values that are
// missing or malformed (not a number, a Boolean for a number, a fraction
// where an integer belongs) are read as absent.
struct LYWindowRow {
    std::optional<qint32> ownerPID;
    std::optional<qint32> layer;
    quint32 number = 0;           // 0 when absent
    bool onScreen = false;        // a real Boolean true
    bool sharable = false;        // the sharing state is a number other than 0
    std::optional<QRectF> bounds; // top-left global; absent unless all four numbers are there
    QString name;                 // empty when absent (no screen-recording permission)

    static LYWindowRow read(const QVariant &row);
};

// The window server's list of all windows, on and off screen, in every Space,
// without desktop elements, front to back; empty when it answers nothing.
QVariantList LYWindowServerRows();

// All four numbers finite, width and height above 1 (negative coordinates are fine).
bool LYFrameUsable(const QRectF &frame);

// The frame of Accessibility position and size values: a point and a size
// whose four numbers are finite, with width and height above 1; otherwise
// the zero rectangle.
QRectF LYAXFrameFromValues(const QVariant &position, const QVariant &size);

// Whether a row can be the record's window: the same process, layer 0, and
// with the record's exact window number the same number and a frame within
// 3.0 points; without one, a frame within 3.0 points (and equal titles when
// both have one) or, without a usable frame, an equal non-empty title.
bool LYWindowMatchesRow(const LYWindowItem &record, const LYWindowRow &row);

// The index of the one row that is the record's window, or nothing when no
// row or several rows match, when another record of the process claims the
// same exact window number, or (without an exact number) when another record
// of `records` matches the row too. Only a one-to-one match counts.
std::optional<qsizetype> LYUniqueWindowRow(const LYWindowItem &record, const LYWindowItems &records,
                                           const QList<LYWindowRow> &rows);
