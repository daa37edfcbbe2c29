#pragma once

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

// One window of a window stack, as the dimmer reasons about it. The rect is
// in the window server's coordinates (origin at the top left of the main
// display, y down).
struct FDWindowRow {
    quint32 id = 0;
    qint32 pid = 0;
    int layer = 0;
    QRectF rect{};
    double alpha = 1;
    std::optional<bool> onScreen{}; // none: the row does not say
    QString bundleID{};             // empty when not read or the application has none

    bool operator==(const FDWindowRow &) const = default;
};

// Rows front to back.
using FDWindowStack = QList<FDWindowRow>;

// The rect array [x, y, width, height] of a rectangle.
QVariantList FDArray(const QRectF &rect);
// The rectangle of a rect array: four finite numbers (Booleans are no
// numbers) with a positive width and height; anything else is the zero rect.
QRectF FDRect(const QVariant &value);

// An identifier from the window server (a window number, a process id, a
// Space id): a number, not a Boolean, integral and above 0, up to max.
std::optional<quint64> FDIdentifier(const QVariant &value, quint64 max);

// The rows of the window list (raw rows, front to back) that the dimmer
// accepts, in their order: a layer from 0 to maxLayer, a window number and
// an owner process that are identifiers, and bounds of finite numbers at
// least 2 points wide and high. A row without alpha reads 1, one without the
// on-screen flag reads as off screen; the bundle identifier comes from bundles.
FDWindowStack FDWindowStackInRange(const QVariantList &rows, const QHash<qint32, QString> &bundles,
                                   qint64 maxLayer);
