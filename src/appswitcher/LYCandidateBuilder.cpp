#include "appswitcher/LYCandidateBuilder.h"

#include "appswitcher/LYKeyAssignment.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "base/LYAppBundlePath.h"
#include "platform/Bundles.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QSet>
#include <QUrl>
#include <QVariantList>
#include <algorithm>
#include <numeric>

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
    QString name = LYPlatform().workspace().displayName(path);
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

void LYCandidateBuilder::begin(const QStringList &recent) {
    ++builds_;
    bundleChanges_ = LYPlatform().bundles().changeCount();
    if (const QString own = ownBundleIdentifier(); own != own_) {
        made_.clear();
        processes_.clear();
        own_ = own;
    }
    if (recent != recent_) {
        recent_ = recent;
        placesStale_ = true;
    }
}

// The bundle's identifier and name are read again when the bundles changed
// (the bundle at a path may be replaced); what follows from them and the path
// is made once.
LYCandidateBuilder::Made *LYCandidateBuilder::made(const QString &path) {
    auto known = made_.find(path);
    if (known != made_.end() && known->second.bundleRead == bundleChanges_) {
        known->second.usedIn = builds_;
        return &known->second;
    }
    // A path met before is known to name an application bundle.
    if (known == made_.end() && !LYIsAppBundlePath(path))
        return nullptr;
    const QString bundleID = LYPlatform().bundles().bundleIdentifier(path);
    if (bundleID.isEmpty() || bundleID == own_)
        return nullptr;
    if (known == made_.end())
        known = made_.emplace(path, Made()).first;
    Made &found = known->second;
    if (QJsonObject entry = entryOf(path, bundleID, QString()); found.entry != entry) {
        found = Made();
        found.path = path;
        found.bundleID = bundleID;
        found.bundle = bundleNumber(bundleID);
        found.entry = std::move(entry);
    }
    found.bundleRead = bundleChanges_;
    found.usedIn = builds_;
    return &found;
}

// A process gives the entry of its bundle's path for as long as it runs from
// there, found by its pid without hashing the path.
LYCandidateBuilder::Made *LYCandidateBuilder::made(const LYRunningApplication &app) {
    Process &process = processes_[app.pid];
    // A process listed in the last build points at an entry that was kept.
    if (!process.made || process.path != app.bundlePath || process.made->bundleRead != bundleChanges_) {
        process.path = app.bundlePath;
        process.made = made(app.bundlePath);
        if (!process.made)
            return nullptr; // unused, so forgotten with the build
    }
    process.made->usedIn = builds_;
    process.usedIn = builds_;
    return process.made;
}

// Bundle identifiers keep their numbers for as long as the builder lives: a
// machine runs a few hundred applications at most.
qsizetype LYCandidateBuilder::bundleNumber(const QString &bundleID) {
    if (const auto known = bundleNumbers_.constFind(bundleID); known != bundleNumbers_.cend())
        return *known;
    const qsizetype number = bundleNumbers_.size();
    bundleNumbers_.insert(bundleID, number);
    places_.push_back(0);
    placesStale_ = true;
    return number;
}

// Each bundle's place in recent is found when recent changed or a bundle
// identifier was met for the first time, not for every entry of every build.
void LYCandidateBuilder::placeInRecent() {
    if (!placesStale_)
        return;
    placesStale_ = false;
    std::fill(places_.begin(), places_.end(), recent_.size());
    // Backwards, so that the first place of an identifier listed twice wins.
    for (qsizetype i = recent_.size() - 1; i >= 0; --i)
        if (const auto number = bundleNumbers_.constFind(recent_[i]); number != bundleNumbers_.cend())
            places_[size_t(*number)] = i;
}

// Sorted by place in recent, then name, then launch order. The places and
// the names' ranks are known, so a comparison compares two numbers, and the
// same numbers in the same launch order keep the order found before.
std::vector<LYCandidateBuilder::Made *> LYCandidateBuilder::running() {
    // Const, so that records the workspace shares are read, not copied.
    const QList<LYRunningApplication> apps = LYPlatform().workspace().runningApplications();
    std::vector<Made *> listed;
    listed.reserve(size_t(apps.size()));
    for (const LYRunningApplication &app : apps) {
        if (app.activationPolicy != LYActivationPolicy::Regular || app.terminated)
            continue;
        if (Made *entry = made(app)) {
            if (!entry->name) {
                entry->name.emplace(entry->entry.value(kName).toString());
                nameRanksStale_ = true;
            }
            listed.push_back(entry);
        }
    }
    rankNames();
    placeInRecent();
    std::vector<quint64> ranks;
    ranks.reserve(listed.size());
    for (const Made *entry : listed)
        ranks.push_back(quint64(places_[size_t(entry->bundle)]) << 32 | quint64(entry->nameRank));
    if (ranks != sortedRanks_) {
        order_.resize(ranks.size());
        std::iota(order_.begin(), order_.end(), size_t(0));
        std::sort(order_.begin(), order_.end(), [&ranks](size_t a, size_t b) {
            return ranks[a] != ranks[b] ? ranks[a] < ranks[b] : a < b;
        });
        sortedRanks_ = std::move(ranks);
    }
    std::vector<Made *> list;
    list.reserve(order_.size());
    for (const size_t index : order_)
        list.push_back(listed[index]);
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
std::vector<LYCandidateBuilder::Made *> LYCandidateBuilder::dock() {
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
            add(made(dockTilePath(tile)));
    for (Made *entry : running())
        add(entry);
    return list;
}

// A later keyed entry starts from the first one, which is never changed
// itself: changing a key's value in place would leave the old text in the
// entry's data, which would grow with every change. Replacing the value of a
// key costs less than inserting the key.
const QJsonObject &LYCandidateBuilder::withKey(Made &made, const QString &key) {
    if (made.firstKeyed.isEmpty()) {
        made.firstKeyed = made.entry;
        made.firstKeyed.insert(kAssignedKey, keyValue(key));
        made.keyed = made.firstKeyed;
    } else if (made.key != key) {
        made.keyed = made.firstKeyed;
        made.keyed[kAssignedKey] = keyValue(key);
    } else {
        return made.keyed;
    }
    made.key = key;
    made.keyedAs = ++keyedMade_;
    return made.keyed;
}

// Each key as a JSON value, made once: making one from a text costs more
// than putting it into an entry.
const QJsonValue &LYCandidateBuilder::keyValue(const QString &key) {
    auto value = keyValues_.find(key);
    if (value == keyValues_.end())
        value = keyValues_.insert(key, QJsonValue(key));
    return *value;
}

void LYCandidateBuilder::readOverrides(const QJsonObject &overrides) {
    if (overridesRead_ > 0 && overrides == overrides_)
        return;
    overrides_ = overrides;
    fixedKeys_ = LYFixedKeys(overrides);
    ++overridesRead_;
}

// The entry's fixed key, looked up once for each overrides read.
const QString *LYCandidateBuilder::fixedKey(Made &made) const {
    if (made.overridesRead != overridesRead_) {
        const auto key = fixedKeys_.constFind(made.bundleID);
        made.fixedKey = key == fixedKeys_.cend() ? std::nullopt : std::optional(*key);
        made.overridesRead = overridesRead_;
    }
    return made.fixedKey ? &*made.fixedKey : nullptr;
}

// Processes first: each one listed points at an entry that is kept.
void LYCandidateBuilder::forgetUnused() {
    std::erase_if(processes_, [this](const auto &process) { return process.second.usedIn != builds_; });
    std::erase_if(made_, [this](const auto &known) { return known.second.usedIn != builds_; });
}

QJsonArray LYCandidateBuilder::runningEntries(const QStringList &recent) {
    begin(recent);
    QJsonArray list;
    for (const Made *entry : running())
        list.append(entry->entry);
    forgetUnused();
    return list;
}

QJsonArray LYCandidateBuilder::build(const QJsonObject &settings, const QStringList &recent) {
    const int mode = LYSwitcherModeOf(settings);
    if (mode == LYModeCustom)
        return settings.value("applications").toArray();
    begin(recent);
    const std::vector<Made *> entries = mode == LYModeRunning ? running() : dock();
    readOverrides(settings.value("keyOverrides").toObject());
    std::vector<const QString *> fixed;
    fixed.reserve(entries.size());
    for (Made *entry : entries)
        fixed.push_back(fixedKey(*entry));
    const QStringList keys = LYAssignedKeys(fixed);
    // Two instances of one application share what was made, each with its
    // own key, so each keyed entry is taken as it stands at its turn.
    std::vector<QJsonObject> keyed;
    std::vector<quint64> keyedAs;
    keyed.reserve(entries.size());
    keyedAs.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        keyed.push_back(withKey(*entries[i], keys[qsizetype(i)]));
        keyedAs.push_back(entries[i]->keyedAs);
    }
    forgetUnused();
    updateList(keyed, std::move(keyedAs));
    return lastList_;
}

// The same keyed entries in the same order keep the list made before, whose
// shared data makes the caller's comparison with it immediate; an entry made
// anew replaces its own in it.
void LYCandidateBuilder::updateList(const std::vector<QJsonObject> &keyed, std::vector<quint64> &&keyedAs) {
    if (keyedAs.size() == lastListed_.size()) {
        for (size_t i = 0; i < keyedAs.size(); ++i)
            if (keyedAs[i] != lastListed_[i])
                lastList_.replace(qsizetype(i), keyed[i]);
    } else {
        lastList_ = QJsonArray();
        for (const QJsonObject &entry : keyed)
            lastList_.append(entry);
    }
    lastListed_ = std::move(keyedAs);
}
