/*
 * Reduces window rows to a map that can be compared with an earlier one, keyed by window number so
 * that row order has no effect.
 */
#include "windowswitcher/WSWindowSignature.h"

#include "catalog/LYWindowRows.h"
#include "platform/WindowServer.h"

namespace {

// The raw value, or null when the row has none.
QVariant valueOrNull(const QVariantMap &row, const QString &key) {
    return row.contains(key) ? row.value(key) : QVariant();
}

} // namespace

InventorySignature WSWindowSignature(const QVariantList &rows) {
    InventorySignature signature;
    for (const QVariant &value : rows) {
        const LYWindowRow row = LYWindowRow::read(value);
        if (row.number == 0 || !row.ownerPID || row.layer != 0)
            continue;
        const QVariantMap map = value.toMap();
        // Absent values become nulls so that the five positions stay fixed. A later row with the
        // same number would replace the earlier one.
        signature.insert(row.number, QVariantList{*row.ownerPID, valueOrNull(map, LYWindowBoundsKey),
                                                  valueOrNull(map, LYWindowNameKey), row.onScreen,
                                                  valueOrNull(map, LYWindowSharingStateKey)});
    }
    return signature;
}
