/*
 * Turns the window server's loosely typed answers about Spaces into planning contexts and window
 * lists, and pins a panel to one Space. FSContexts() finds a display's entry in the topology and
 * addDisplayContexts() reads its Spaces; contextsForScreens() feeds it the live topology and fills
 * in the windows through windowIDsForSpace(). One refused entry along that path refuses the whole
 * result, so a caller gets no partial picture. bindUnderlay() goes the other way: it changes the
 * panel's Spaces and judges success by what spacesForWindow() reads back.
 */
#include "focus/LYFocusSpaces.h"

#include "base/QLNumber.h"
#include "focus/FDWindowRow.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "platform/Spaces.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <QVariantMap>
#include <limits>

namespace {

// Bounds on the window server's answers: a list exactly at its bound is taken, a longer one
// refuses the answer instead of being cut short.
constexpr qsizetype kMostDisplays = 32;
constexpr qsizetype kMostSpaces = 128;
constexpr qsizetype kMostWindows = 10000;
constexpr int kAllSpaceKinds = 7;
constexpr int kAllWindows = 2;

// The stored type has to match exactly, as QVariant's toList() and toMap() can turn an unsuitable
// value into an empty container that would pass for a real, empty answer.
bool isList(const QVariant &value) {
    return value.typeId() == QMetaType::QVariantList;
}

bool isMap(const QVariant &value) {
    return value.typeId() == QMetaType::QVariantMap;
}

bool isText(const QVariant &value) {
    return value.typeId() == QMetaType::QString;
}

// The 64-bit key wins whenever it is present, even with a malformed value: the managed id stands
// in for a missing key, not for a bad one.
std::optional<quint64> spaceID(const QVariantMap &space) {
    return FSPositiveID(space.contains(LYSpaceID64Key) ? space.value(LYSpaceID64Key)
                                                       : space.value(LYSpaceManagedIDKey));
}

// The topology's entry for a display: by UUID, or the one entry "Main".
std::optional<QVariantMap> displayEntry(const QVariantList &displays, const QString &uuid) {
    for (const QVariant &entry : displays) {
        const QVariant identifier = entry.toMap().value(LYSpacesDisplayIdentifierKey);
        if (isMap(entry) && !uuid.isEmpty() && isText(identifier) &&
            identifier.toString().compare(uuid, Qt::CaseInsensitive) == 0)
            return entry.toMap();
    }
    // An entry "Main" names no particular display, so it is accepted just when it is the sole
    // entry; beside a second one it would be ambiguous.
    if (displays.size() == 1 && isMap(displays.front())) {
        const QVariant identifier = displays.front().toMap().value(LYSpacesDisplayIdentifierKey);
        if (isText(identifier) && identifier.toString() == QLatin1String("Main"))
            return displays.front().toMap();
    }
    return std::nullopt;
}

// The display's contexts, added to contexts; false when its entry is refused.
bool addDisplayContexts(const FDScreenDescriptor &descriptor, const QVariantMap &entry,
                        QList<FDScreenContext> &contexts, QSet<QString> &keys) {
    const QVariant current = entry.value(LYSpacesCurrentSpaceKey);
    const QVariant spaces = entry.value(LYSpacesSpacesKey);
    if (!isMap(current) || !isList(spaces))
        return false;
    const std::optional<quint64> currentID = spaceID(current.toMap());
    const QVariantList list = spaces.toList();
    if (!currentID || list.isEmpty() || list.size() > kMostSpaces)
        return false;
    bool currentTaken = false;
    for (const QVariant &value : list) {
        if (!isMap(value))
            return false;
        const QVariantMap space = value.toMap();
        const std::optional<quint64> id = spaceID(space);
        const QVariant type = space.value(LYSpaceTypeKey);
        if (!id || !QLNumber(type))
            return false;
        if (type.toDouble() != LYSpaceTypeDesktop && type.toDouble() != LYSpaceTypeFullScreen)
            continue;
        // UUID "ab-1" and Space 5 give "AB-1:5". Upper case makes one display spelt two ways
        // collide, and keys is shared by the descriptors of one FSContexts() call, so a repeated
        // display is refused as well.
        const QString key = QStringLiteral("%1:%2").arg(descriptor.uuid.toUpper(), QString::number(*id));
        if (keys.contains(key))
            return false;
        keys.insert(key);
        currentTaken = currentTaken || *id == *currentID;
        contexts.append(FDScreenContext{.id = key,
                                        .displayID = descriptor.id,
                                        .uuid = descriptor.uuid,
                                        .ns = descriptor.ns,
                                        .cg = descriptor.cg,
                                        .spaceID = *id,
                                        .isCurrent = *id == *currentID,
                                        .spaceType = int(type.toDouble())});
    }
    // False when the current Space was of a skipped kind or not listed: no context of this display
    // would then be marked current.
    return currentTaken;
}

} // namespace

std::optional<quint64> FSPositiveID(const QVariant &value) {
    return FDIdentifier(value, std::numeric_limits<quint64>::max());
}

std::optional<QList<FDScreenContext>> FSContexts(const QList<FDScreenDescriptor> &descriptors,
                                                 const QVariant &topology) {
    if (!isList(topology))
        return std::nullopt;
    const QVariantList displays = topology.toList();
    if (displays.size() > kMostDisplays)
        return std::nullopt;
    QList<FDScreenContext> contexts;
    QSet<QString> keys;
    for (const FDScreenDescriptor &descriptor : descriptors) {
        const std::optional<QVariantMap> entry = displayEntry(displays, descriptor.uuid);
        if (!entry || !addDisplayContexts(descriptor, *entry, contexts, keys))
            return std::nullopt;
    }
    return contexts;
}

bool LYFocusSpaces::available() const {
    return LYPlatform().spaces().available();
}

std::optional<QList<FDScreenContext>>
LYFocusSpaces::contextsForScreens(const QList<FDScreenDescriptor> &descriptors) const {
    Spaces &spaces = LYPlatform().spaces();
    if (!spaces.available())
        return std::nullopt;
    std::optional<QList<FDScreenContext>> contexts =
        FSContexts(descriptors, spaces.copyManagedDisplaySpaces(spaces.mainConnection()));
    if (!contexts)
        return std::nullopt;
    // FSContexts() sets spaceID in each context, so it can be dereferenced here. The windows take
    // one window-server query per context, and a single failure discards the contexts already
    // filled.
    for (FDScreenContext &context : *contexts) {
        std::optional<QList<quint32>> windows = windowIDsForSpace(*context.spaceID);
        if (!windows)
            return std::nullopt;
        context.windowIDs = FDSpaceWindows(std::move(*windows));
    }
    return contexts;
}

std::optional<QList<quint32>> LYFocusSpaces::windowIDsForSpace(quint64 space) const {
    Spaces &spaces = LYPlatform().spaces();
    if (!spaces.available() || space == 0)
        return std::nullopt;
    const QVariant answer =
        spaces.copyWindowsWithOptionsAndTags(spaces.mainConnection(), 0, {space}, kAllWindows, 0, 0);
    if (!isList(answer))
        return std::nullopt;
    const QVariantList list = answer.toList();
    if (list.size() > kMostWindows)
        return std::nullopt;
    QList<quint32> windows;
    windows.reserve(list.size());
    for (const QVariant &value : list) {
        // The limit is the largest quint32, so the narrowing below loses nothing; without it
        // 4294967297 would turn into window 1.
        const auto window = FDIdentifier(value, std::numeric_limits<quint32>::max());
        if (!window)
            return std::nullopt;
        windows.append(quint32(*window));
    }
    return windows;
}

QList<quint64> LYFocusSpaces::spacesForWindow(quint32 window) const {
    Spaces &spaces = LYPlatform().spaces();
    if (window == 0 || !spaces.available())
        return {};
    const QVariant answer = spaces.copySpacesForWindows(spaces.mainConnection(), kAllSpaceKinds, {window});
    if (!isList(answer))
        return {};
    QList<quint64> ids;
    for (const QVariant &value : answer.toList()) {
        const std::optional<quint64> id = FSPositiveID(value);
        // A malformed id drops the ids gathered so far, as a shortened list could make
        // bindUnderlay() take the panel for pinned.
        if (!id)
            return {};
        ids.append(*id);
    }
    return ids;
}

namespace {

// Collection behaviour bits of every Space and of following the active one.
constexpr quint64 kFollowsSpaces = 0x1 | 0x2;

// One of this process's click-through panels, listed by the window server
// as this process's window; nothing else is ever moved between Spaces.
std::optional<LYOwnWindow> FSOwnWindow(quint32 number) {
    if (number == 0)
        return std::nullopt;
    std::optional<LYOwnWindow> own;
    for (const LYOwnWindow &window : LYPlatform().ownWindows().windows())
        if (window.number == number && window.ignoresMouseEvents && window.panel)
            own = window;
    if (!own)
        return std::nullopt;
    const qint32 process = LYPlatform().workspace().processIdentifier();
    // The first row with this number settles it: its owner must be this process, and a number
    // absent from the list is refused too.
    for (const QVariant &row : LYPlatform().windowServer().copyWindowList(LYWindowListScope::All, false)) {
        const QVariantMap map = row.toMap();
        if (FSPositiveID(map.value(LYWindowNumberKey)) == number)
            return FSPositiveID(map.value(LYWindowOwnerPIDKey)) == quint64(process) ? own : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

bool LYFocusSpaces::bindUnderlay(quint32 panel, quint64 space) const {
    if (!available() || space == 0)
        return false;
    const std::optional<LYOwnWindow> own = FSOwnWindow(panel);
    if (!own || (own->collectionBehavior & kFollowsSpaces))
        return false;
    Spaces &spaces = LYPlatform().spaces();
    const qint32 connection = spaces.mainConnection();
    // The Space is added before the others are removed, with the list read again in between: a
    // panel in Space 3 bound to 7 goes from {3} to {3, 7} to {7}. One already in {7} alone causes
    // neither call.
    if (!spacesForWindow(panel).contains(space))
        spaces.addWindowsToSpaces(connection, {panel}, {space});
    QList<quint64> others = spacesForWindow(panel);
    others.removeAll(space);
    if (!others.isEmpty())
        spaces.removeWindowsFromSpaces(connection, {panel}, others);
    // A failed read gives an empty list, which cannot equal the one wanted, so it counts as not
    // bound.
    return spacesForWindow(panel) == QList<quint64>{space};
}
