#include "appswitcher/LYCandidateBuilder.h"

#include "appswitcher/LYAppBundlePath.h"
#include "appswitcher/LYKeyAssignment.h"
#include "appswitcher/LYSwitcherDocument.h"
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

const QString kBundleID = QStringLiteral("bundleID");
const QString kName = QStringLiteral("name");
const QString kPath = QStringLiteral("path");
const QString kKey = QStringLiteral("key");
const QString kAssignedKey = QStringLiteral("assignedKey");

// "_CFURLString" of one "persistent-apps" element, as a file path.
QString dockTilePath(const QVariant &tile) {
    const QVariant url =
        tile.toMap().value("tile-data").toMap().value("file-data").toMap().value("_CFURLString");
    if (url.typeId() != QMetaType::QString)
        return {};
    const QUrl parsed(url.toString());
    return parsed.isLocalFile() ? QDir::cleanPath(parsed.toLocalFile()) : QString();
}

QJsonObject entryOf(const QString &path, const QString &bundleID, const QString &key) {
    QString name = LYLastPathComponent(path);
    if (LYPathExtension(name).compare(QLatin1String("app"), Qt::CaseInsensitive) == 0)
        name.chop(4);
    if (name.isEmpty())
        name = bundleID;
    return QJsonObject{{kBundleID, bundleID}, {kKey, key}, {kName, name}, {kPath, path}};
}

// The bundle identifier of the application bundle at path, unless it is none
// or this program's own.
std::optional<QString> usableBundle(const QString &path, const QString &own) {
    if (!LYIsAppBundlePath(path))
        return std::nullopt;
    const QString bundleID = LYPlatform().bundles().bundleIdentifier(path);
    if (bundleID.isEmpty() || bundleID == own)
        return std::nullopt;
    return bundleID;
}

} // namespace

QString LYCandidateBuilder::ownBundleIdentifier() {
    Workspace &workspace = LYPlatform().workspace();
    const auto own = workspace.runningApplication(workspace.processIdentifier());
    return own ? own->bundleIdentifier : QString();
}

std::optional<QJsonObject> LYCandidateBuilder::entry(const QString &path, const QString &key,
                                                     const QString &own) {
    const std::optional<QString> bundleID = usableBundle(path, own);
    return bundleID ? std::optional(entryOf(path, *bundleID, key)) : std::nullopt;
}

// The bundle's identifier is asked every time (the bundle at a path may be
// replaced); what follows from it and the path is made once.
LYCandidateBuilder::Made *LYCandidateBuilder::made(const QString &path, const QString &own) {
    auto known = made_.find(path);
    // A path met before is known to name an application bundle.
    if (known == made_.end() && !LYIsAppBundlePath(path))
        return nullptr;
    const QString bundleID = LYPlatform().bundles().bundleIdentifier(path);
    if (bundleID.isEmpty() || bundleID == own)
        return nullptr;
    if (known == made_.end())
        known = made_.emplace(path, Made()).first;
    Made &found = known->second;
    if (found.bundleID != bundleID) {
        found = Made();
        found.path = path;
        found.bundleID = bundleID;
        found.entry = entryOf(path, bundleID, QString());
    }
    found.usedIn = builds_;
    return &found;
}

// Each entry's place in recent and its collation key are computed once, not
// in every comparison of the sort.
std::vector<LYCandidateBuilder::Made *> LYCandidateBuilder::running(const QStringList &recent,
                                                                    const QString &own) {
    QHash<QString, qsizetype> places;
    places.reserve(recent.size());
    for (qsizetype i = 0; i < recent.size(); ++i)
        if (!places.contains(recent[i]))
            places.insert(recent[i], i);
    struct Ranked {
        qsizetype place;
        Made *made;
    };
    std::vector<Ranked> ranked;
    for (const LYRunningApplication &app : LYPlatform().workspace().runningApplications()) {
        if (app.activationPolicy != LYActivationPolicy::Regular || app.terminated)
            continue;
        if (Made *entry = made(app.bundlePath, own)) {
            if (!entry->name) {
                entry->name.emplace(entry->entry.value(kName).toString());
                nameRanksStale_ = true;
            }
            ranked.push_back({places.value(entry->bundleID, recent.size()), entry});
        }
    }
    rankNames();
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.place != b.place)
            return a.place < b.place;
        return a.made->nameRank < b.made->nameRank;
    });
    std::vector<Made *> list;
    list.reserve(ranked.size());
    for (const Ranked &entry : ranked)
        list.push_back(entry.made);
    return list;
}

// Names are compared once for every application met, when one was added;
// the lists in between sort by the ranks. Equal names share a rank.
void LYCandidateBuilder::rankNames() {
    if (!nameRanksStale_)
        return;
    std::vector<Made *> named;
    for (auto &[path, known] : made_)
        if (known.name)
            named.push_back(&known);
    std::sort(named.begin(), named.end(),
              [](const Made *a, const Made *b) { return a->name->compare(*b->name) < 0; });
    qsizetype rank = 0;
    for (size_t i = 0; i < named.size(); ++i) {
        if (i > 0 && named[i - 1]->name->compare(*named[i]->name) != 0)
            ++rank;
        named[i]->nameRank = rank;
    }
    nameRanksStale_ = false;
}

// The Dock's kept applications once each, then the other running ones.
std::vector<LYCandidateBuilder::Made *> LYCandidateBuilder::dock(const QStringList &recent,
                                                                 const QString &own) {
    std::vector<Made *> list;
    QSet<QString> listed;
    const auto add = [&](Made *entry) {
        if (!entry || listed.contains(entry->bundleID))
            return;
        listed.insert(entry->bundleID);
        list.push_back(entry);
    };
    const auto domain = LYPlatform().preferences().domain("com.apple.dock");
    const QVariant kept = domain ? domain->value("persistent-apps") : QVariant();
    if (kept.typeId() == QMetaType::QVariantList)
        for (const QVariant &tile : kept.toList())
            add(made(dockTilePath(tile), own));
    for (Made *entry : running(recent, own))
        add(entry);
    return list;
}

QJsonObject LYCandidateBuilder::withKey(Made &made, const QString &key) {
    if (made.keyed.isEmpty() || made.key != key) {
        made.key = key;
        made.keyed = made.entry;
        made.keyed.insert(kAssignedKey, key);
    }
    return made.keyed;
}

void LYCandidateBuilder::forgetUnused() {
    std::erase_if(made_, [this](const auto &known) { return known.second.usedIn != builds_; });
}

QJsonArray LYCandidateBuilder::runningEntries(const QStringList &recent) {
    ++builds_;
    QJsonArray list;
    for (const Made *entry : running(recent, ownBundleIdentifier()))
        list.append(entry->entry);
    forgetUnused();
    return list;
}

QJsonArray LYCandidateBuilder::build(const QJsonObject &settings, const QStringList &recent) {
    const int mode = LYSwitcherModeOf(settings);
    if (mode == LYModeCustom)
        return settings.value("applications").toArray();
    ++builds_;
    const QString own = ownBundleIdentifier();
    const std::vector<Made *> entries = mode == LYModeRunning ? running(recent, own) : dock(recent, own);
    QStringList bundleIDs;
    bundleIDs.reserve(qsizetype(entries.size()));
    for (const Made *entry : entries)
        bundleIDs << entry->bundleID;
    const QStringList keys = LYAssignedKeys(bundleIDs, settings.value("keyOverrides").toObject());
    std::vector<QJsonObject> keyed;
    keyed.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keyed.push_back(withKey(*entries[i], keys[qsizetype(i)]));
    forgetUnused();
    // The same entries in the same order give the list made before, whose
    // shared data makes the caller's comparison with it immediate.
    if (keyed != lastEntries_) {
        lastEntries_ = std::move(keyed);
        lastList_ = QJsonArray();
        for (const QJsonObject &entry : lastEntries_)
            lastList_.append(entry);
    }
    return lastList_;
}
