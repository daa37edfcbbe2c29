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
    if (kept.typeId() == QMetaType::QVariantList)
        for (const QVariant &tile : kept.toList())
            if (const auto entry = LYApplicationEntry(dockTilePath(tile), QString()))
                add(*entry);
    for (const QJsonValue &running : LYRunningEntries(recent))
        add(running.toObject());
    return entries;
}

} // namespace

std::optional<QJsonObject> LYApplicationEntry(const QString &path, const QString &key) {
    if (!LYIsAppBundlePath(path))
        return std::nullopt;
    const QString bundleID = LYPlatform().bundles().bundleIdentifier(path);
    if (bundleID.isEmpty() || bundleID == ownBundleIdentifier())
        return std::nullopt;
    QString name = LYLastPathComponent(path);
    if (LYPathExtension(name).compare(QLatin1String("app"), Qt::CaseInsensitive) == 0)
        name.chop(4);
    if (name.isEmpty())
        name = bundleID;
    return QJsonObject{{"bundleID", bundleID}, {"name", name}, {"path", path}, {"key", key}};
}

QJsonArray LYRunningEntries(const QStringList &recent) {
    std::vector<QJsonObject> entries;
    for (const LYRunningApplication &app : LYPlatform().workspace().runningApplications()) {
        if (app.activationPolicy != LYActivationPolicy::Regular || app.terminated)
            continue;
        if (const auto entry = LYApplicationEntry(app.bundlePath, QString()))
            entries.push_back(*entry);
    }
    const auto rank = [&recent](const QJsonObject &entry) {
        const qsizetype index = recent.indexOf(entry.value("bundleID").toString());
        return index < 0 ? recent.size() : index;
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const QJsonObject &a, const QJsonObject &b) {
        const qsizetype rankA = rank(a), rankB = rank(b);
        if (rankA != rankB)
            return rankA < rankB;
        return LYLocalizedStandardCompare(a.value("name").toString(), b.value("name").toString()) < 0;
    });
    QJsonArray list;
    for (const QJsonObject &entry : entries)
        list.append(entry);
    return list;
}

QJsonArray LYBuildCandidates(const QJsonObject &settings, const QStringList &recent) {
    const int mode = LYSwitcherModeOf(settings);
    if (mode == LYModeCustom)
        return settings.value("applications").toArray();
    const QJsonObject overrides = settings.value("keyOverrides").toObject();
    return LYAssignKeys(mode == LYModeRunning ? LYRunningEntries(recent) : dockEntries(recent), overrides);
}
