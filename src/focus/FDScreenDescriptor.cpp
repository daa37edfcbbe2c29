/*
 * Turns the system's screen list into descriptors of the displays and into a comparable value of
 * their arrangement. Both paths pass a screen's number through displayNumber(), leave out a screen
 * that yields none, and ask Displays for the rest by that number. They differ in order: the
 * descriptors keep the list's, the geometry is sorted.
 */
#include "focus/FDScreenDescriptor.h"

#include "focus/FDWindowRow.h"
#include "platform/Displays.h"
#include "platform/Platform.h"

#include <algorithm>
#include <limits>

namespace {

// A screen reports its display number when the number is an identifier.
std::optional<quint32> displayNumber(const LYScreen &screen) {
    const auto number = FDIdentifier(screen.number, std::numeric_limits<quint32>::max());
    return number ? std::optional(quint32(*number)) : std::nullopt;
}

} // namespace

QList<FDScreenDescriptor> FDDisplayDescriptors() {
    Displays &displays = LYPlatform().displays();
    QList<FDScreenDescriptor> descriptors;
    for (const LYScreen &screen : displays.screens()) {
        const auto number = displayNumber(screen);
        if (!number)
            continue;
        const QString uuid = displays.uuid(*number);
        // A null UUID becomes an empty, non-null string, so absence has one form here.
        descriptors.append(FDScreenDescriptor{.id = screen.number,
                                              .uuid = uuid.isNull() ? QStringLiteral("") : uuid,
                                              .ns = screen.frame,
                                              .cg = displays.bounds(*number)});
    }
    return descriptors;
}

QVariantList FDDisplayGeometry() {
    Displays &displays = LYPlatform().displays();
    QList<std::pair<quint32, QVariantList>> entries;
    for (const LYScreen &screen : displays.screens())
        if (const auto number = displayNumber(screen))
            entries.append(
                {*number, QVariantList{*number, FDArray(screen.frame), FDArray(displays.bounds(*number))}});
    // Screens listed as 5, 2 come out as 2, 5, so a reordered list compares equal.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QVariantList geometry;
    for (const auto &[number, entry] : entries)
        geometry.append(QVariant(entry));
    return geometry;
}
