#include "appswitcher/LYCandidates.h"

#include "appswitcher/LYAppBundlePath.h"
#include "appswitcher/LYKeyAssignment.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "base/LYLocalizedCompare.h"
#include "platform/Bundles.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <QVariantList>
#include <algorithm>

namespace {

QString ownBundleIdentifier() {
    Workspace &workspace = LYPlatform().workspace();
    const auto own = workspace.runningApplication(workspace.processIdentifier());
    return own ? own->bundleIdentifier : QString();
}

// "_CFURLString" of one "persistent-apps" element, as a file path.
QString dockTilePath(const QVariant &tile) {
    const QVariant url =
        tile.toMap().value("tile-data").toMap().value("file-data").toMap().value("_CFURLString");
    if (url.typeId() != QMetaType::QString)
        return {};
    const QUrl parsed(url.toString());
    return parsed.isLocalFile() ? QDir::cleanPath(parsed.toLocalFile()) : QString();
}

// The entry, given the program's own bundle identifier, which a list looks
// up once rather than for every application.
std::optional<QJsonObject> entryAt(const QString &path, const QString &key, const QString &own) {
    if (!LYIsAppBundlePath(path))
        return std::nullopt;
    const QString bundleID = LYPlatform().bundles().bundleIdentifier(path);
    if (bundleID.isEmpty() || bundleID == own)
        return std::nullopt;
    QString name = LYLastPathComponent(path);
    if (LYPathExtension(name).compare(QLatin1String("app"), Qt::CaseInsensitive) == 0)
        name.chop(4);
    if (name.isEmpty())
        name = bundleID;
    return QJsonObject{{"bundleID", bundleID}, {"name", name}, {"path", path}, {"key", key}};
}

QJsonArray dockEntries(const QStringList &recent) {
    QJsonArray entries;
    QSet<QString> listed;
    const auto add = [&](const QJsonObject &entry) {
        const QString bundleID = entry.value("bundleID").toString();
        if (listed.contains(bundleID))
            return;
        listed.insert(bundleID);
        entries.append(entry);
    };
    const auto dock = LYPlatform().preferences().domain("com.apple.dock");
    const QVariant kept = dock ? dock->value("persistent-apps") : QVariant();
    const QString own = ownBundleIdentifier();
    if (kept.typeId() == QMetaType::QVariantList)
        for (const QVariant &tile : kept.toList())
            if (const auto entry = entryAt(dockTilePath(tile), QString(), own))
                add(*entry);
    for (const QJsonValue &running : LYRunningEntries(recent))
        add(running.toObject());
    return entries;
}

} // namespace

std::optional<QJsonObject> LYApplicationEntry(const QString &path, const QString &key) {
    return entryAt(path, key, ownBundleIdentifier());
}

QJsonArray LYRunningEntries(const QStringList &recent) {
    // Each entry's place in recent and its collation key are computed once,
    // not in every comparison of the sort.
    QHash<QString, qsizetype> places;
    places.reserve(recent.size());
    for (qsizetype i = 0; i < recent.size(); ++i)
        if (!places.contains(recent[i]))
            places.insert(recent[i], i);
    struct Ranked {
        qsizetype place;
        LYStandardSortKey name;
        QJsonObject entry;
    };
    std::vector<Ranked> entries;
    const QString own = ownBundleIdentifier();
    for (const LYRunningApplication &app : LYPlatform().workspace().runningApplications()) {
        if (app.activationPolicy != LYActivationPolicy::Regular || app.terminated)
            continue;
        if (auto entry = entryAt(app.bundlePath, QString(), own)) {
            const qsizetype place = places.value(entry->value("bundleID").toString(), recent.size());
            entries.push_back({place, LYStandardSortKey(entry->value("name").toString()), std::move(*entry)});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Ranked &a, const Ranked &b) {
        if (a.place != b.place)
            return a.place < b.place;
        return a.name.compare(b.name) < 0;
    });
    QJsonArray list;
    for (const Ranked &ranked : entries)
        list.append(ranked.entry);
    return list;
}

QJsonArray LYBuildCandidates(const QJsonObject &settings, const QStringList &recent) {
    const int mode = LYSwitcherModeOf(settings);
    if (mode == LYModeCustom)
        return settings.value("applications").toArray();
    const QJsonObject overrides = settings.value("keyOverrides").toObject();
    return LYAssignKeys(mode == LYModeRunning ? LYRunningEntries(recent) : dockEntries(recent), overrides);
}
