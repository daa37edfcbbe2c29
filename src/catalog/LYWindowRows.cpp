/*
 * Turns the window server's loosely typed rows into checked values and decides which row, if any,
 * is a given window record's own. Reading never fails as a whole: a bad value only leaves its
 * field absent, and the matching then refuses rows that lack what it compares. LYWindowMatchesRow
 * judges one record against one row, and LYUniqueWindowRow builds on it to accept only an
 * unambiguous pair.
 */
#include "catalog/LYWindowRows.h"

#include "base/QLNumber.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"

#include <QPointF>
#include <QSizeF>
#include <QVariantMap>
#include <cmath>
#include <limits>

namespace {

// Applied to x, y, width and height separately: an x of 100 against 103 still matches, against
// 103.5 it does not.
constexpr double LYFrameTolerance = 3.0;

std::optional<double> numeric(const QVariant &value) {
    return QLNumber(value) ? std::optional(value.toDouble()) : std::nullopt;
}

// A number without a fraction, within the given range.
std::optional<qint64> integer(const QVariant &value, double lowest, double highest) {
    const auto read = numeric(value);
    // The range test comes before the cast because converting an out-of-range double to an integer
    // is undefined. NaN fails the trunc comparison, as it never equals itself, and infinity fails
    // the range.
    if (!read || std::trunc(*read) != *read || *read < lowest || *read > highest)
        return std::nullopt;
    return qint64(*read);
}

std::optional<QRectF> readBounds(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    const auto x = numeric(map.value(LYWindowBoundsXKey));
    const auto y = numeric(map.value(LYWindowBoundsYKey));
    const auto width = numeric(map.value(LYWindowBoundsWidthKey));
    const auto height = numeric(map.value(LYWindowBoundsHeightKey));
    if (!x || !y || !width || !height)
        return std::nullopt;
    return QRectF(*x, *y, *width, *height);
}

bool within(const QRectF &a, const QRectF &b) {
    return std::abs(a.x() - b.x()) <= LYFrameTolerance && std::abs(a.y() - b.y()) <= LYFrameTolerance &&
           std::abs(a.width() - b.width()) <= LYFrameTolerance &&
           std::abs(a.height() - b.height()) <= LYFrameTolerance;
}

bool usableBoundsWithin(const LYWindowRow &row, const QRectF &frame) {
    return row.bounds && LYFrameUsable(*row.bounds) && within(*row.bounds, frame);
}

} // namespace

LYWindowRow LYWindowRow::read(const QVariant &value) {
    const QVariantMap map = value.toMap();
    LYWindowRow row;
    constexpr double lowest = std::numeric_limits<qint32>::min(),
                     highest = std::numeric_limits<qint32>::max();
    if (const auto pid = integer(map.value(LYWindowOwnerPIDKey), lowest, highest))
        row.ownerPID = qint32(*pid);
    if (const auto layer = integer(map.value(LYWindowLayerKey), lowest, highest))
        row.layer = qint32(*layer);
    // A value that does not fit, such as 4294967296 or 3.5, becomes 0 and so counts as absent.
    row.number =
        quint32(integer(map.value(LYWindowNumberKey), 0, std::numeric_limits<quint32>::max()).value_or(0));
    row.onScreen = QLTrue(map.value(LYWindowIsOnscreenKey));
    const auto sharing = numeric(map.value(LYWindowSharingStateKey));
    row.sharable = sharing && *sharing != 0;
    row.bounds = readBounds(map.value(LYWindowBoundsKey));
    const QVariant name = map.value(LYWindowNameKey);
    if (name.typeId() == QMetaType::QString)
        row.name = name.toString();
    return row;
}

QVariantList LYWindowServerRows() {
    return LYPlatform().windowServer().copyWindowList(LYWindowListScope::All, true);
}

bool LYFrameUsable(const QRectF &frame) {
    return std::isfinite(frame.x()) && std::isfinite(frame.y()) && std::isfinite(frame.width()) &&
           std::isfinite(frame.height()) && frame.width() > 1 && frame.height() > 1;
}

QRectF LYAXFrameFromValues(const QVariant &position, const QVariant &size) {
    if (position.typeId() != QMetaType::QPointF || size.typeId() != QMetaType::QSizeF)
        return {};
    const QRectF frame(position.toPointF(), size.toSizeF());
    return LYFrameUsable(frame) ? frame : QRectF();
}

bool LYWindowMatchesRow(const LYWindowItem &record, const LYWindowRow &row) {
    if (row.ownerPID != record.pid || row.layer != 0)
        return false;
    // An exact number is not enough by itself: the frames must agree too, and titles are not
    // consulted.
    if (record.axWindowID)
        return row.number == record.axWindowID && LYFrameUsable(record.frame) &&
               usableBoundsWithin(row, record.frame);
    if (!LYFrameUsable(record.frame))
        return !record.title.isEmpty() && record.title == row.name;
    if (!usableBoundsWithin(row, record.frame))
        return false;
    // A missing title on either side does not block a match, since the frame has already agreed;
    // two different non-empty titles do.
    return record.title.isEmpty() || row.name.isEmpty() || record.title == row.name;
}

std::optional<qsizetype> LYUniqueWindowRow(const LYWindowItem &record, const LYWindowItems &records,
                                           const QList<LYWindowRow> &rows) {
    std::optional<qsizetype> found;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!LYWindowMatchesRow(record, rows[i]))
            continue;
        // A second matching row makes the choice ambiguous, so neither is taken.
        if (found)
            return std::nullopt;
        found = i;
    }
    if (!found)
        return std::nullopt;
    int claims = 0;
    for (const LYWindowItemRef &other : records) {
        if (record.axWindowID) {
            if (other.get() != &record && other->pid == record.pid && other->axWindowID == record.axWindowID)
                return std::nullopt;
        } else if (LYWindowMatchesRow(*other, rows[*found])) {
            ++claims;
        }
    }
    // The record must itself be in `records`: its own match makes the count 1. Two records without
    // numbers that both fit the row give 2, and neither gets it.
    if (!record.axWindowID && claims != 1)
        return std::nullopt;
    return found;
}
