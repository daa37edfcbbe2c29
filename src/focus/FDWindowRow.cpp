/*
 * Converts loosely typed values from the window list into checked rectangles, identifiers and
 * rows. FDWindowStackInRange combines LYWindowRow::read with FDIdentifier and drops a row whose
 * layer, identifiers or bounds fail, while the rows that pass keep their order.
 */
#include "focus/FDWindowRow.h"

#include "base/QLNumber.h"
#include "catalog/LYWindowRows.h"
#include "platform/WindowServer.h"

#include <QVariantMap>
#include <cmath>
#include <limits>

namespace {

constexpr double kSmallestSide = 2;

} // namespace

QVariantList FDArray(const QRectF &rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QRectF FDRect(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    const QVariantList numbers = value.toList();
    if (numbers.size() != 4)
        return {};
    for (const QVariant &number : numbers)
        if (!QLNumber(number))
            return {};
    const QRectF rect(numbers[0].toDouble(), numbers[1].toDouble(), numbers[2].toDouble(),
                      numbers[3].toDouble());
    // An empty rectangle such as [10, 20, 0, 50] gives the same zero rect as a malformed array, so
    // callers need one test only.
    return rect.width() > 0 && rect.height() > 0 ? rect : QRectF();
}

std::optional<quint64> FDIdentifier(const QVariant &value, quint64 max) {
    if (!QLNumber(value))
        return std::nullopt;
    quint64 id = 0;
    // Each kind of number is tested in its own type: a large unsigned value would look negative as
    // a qint64, and a negative one would look huge as a quint64.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // 7.0 gives 7, while 7.5, 0.5 and -3.0 give nothing. NaN fails the trunc comparison, as it
        // is unequal even to itself.
        const double number = value.toDouble();
        // Below 2^64, so the conversion is defined.
        if (number < 1 || number >= 18446744073709551616.0 || std::trunc(number) != number)
            return std::nullopt;
        id = quint64(number);
        break;
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        id = value.toULongLong();
        break;
    default: {
        const qint64 number = value.toLongLong();
        if (number < 1)
            return std::nullopt;
        id = quint64(number);
        break;
    }
    }
    // The unsigned branch has not refused 0 yet, and max is applied here for all branches.
    if (id == 0 || id > max)
        return std::nullopt;
    return id;
}

FDWindowStack FDWindowStackInRange(const QVariantList &rows, const QHash<qint32, QString> &bundles,
                                   qint64 maxLayer) {
    FDWindowStack stack;
    for (const QVariant &raw : rows) {
        const LYWindowRow read = LYWindowRow::read(raw);
        if (!read.layer || *read.layer < 0 || *read.layer > maxLayer)
            continue;
        const QVariantMap map = raw.toMap();
        // These limits keep the narrowing casts below lossless: up to 4294967295 for a window,
        // 2147483647 for a process.
        const auto id = FDIdentifier(map.value(LYWindowNumberKey), std::numeric_limits<quint32>::max());
        const auto pid = FDIdentifier(map.value(LYWindowOwnerPIDKey), std::numeric_limits<qint32>::max());
        if (!id || !pid || !read.bounds)
            continue;
        const QRectF &rect = *read.bounds;
        if (rect.width() < kSmallestSide || rect.height() < kSmallestSide)
            continue;
        const QVariant alpha = map.value(LYWindowAlphaKey);
        stack.append(FDWindowRow{.id = quint32(*id),
                                 .pid = qint32(*pid),
                                 .layer = *read.layer,
                                 .rect = rect,
                                 .alpha = QLNumber(alpha) ? alpha.toDouble() : 1.0,
                                 .onScreen = read.onScreen,
                                 .bundleID = bundles.value(qint32(*pid))});
    }
    return stack;
}
