#pragma once

#include <QMap>
#include <QVariantList>

// What the window server shows of the normal windows, to tell whether a
// stored window list still describes them: window number → {owner process id,
// bounds or null, name or null, on screen (false when absent), sharing state
// or null}. Front-to-back order and windows of other layers take no part, so
// bringing a window forward or showing a panel keeps it equal.
using InventorySignature = QMap<quint32, QVariantList>;

// From the window server's rows; only rows with a window number, an owner
// process id and layer 0.
InventorySignature WSWindowSignature(const QVariantList &rows);
