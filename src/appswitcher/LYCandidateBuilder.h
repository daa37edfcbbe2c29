#pragma once

#include "base/LYLocalizedCompare.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <unordered_map>
#include <vector>

// Builds the app bar's candidate lists (LYCandidates.h says what they hold)
// and remembers what it made: an application's entry with its collation key,
// and its entry with each key it was given. A list rebuilt for an activation,
// a launch or a health check reuses them for every application it met before
// (only what the workspace and the bundles answer is read again), so that a
// rebuild costs little more than ordering the list. What the last list did
// not use is forgotten. Main thread only.
class LYCandidateBuilder {
  public:
    // The candidates of the settings' mode.
    QJsonArray build(const QJsonObject &settings, const QStringList &recent);
    // The running regular applications' entries, in recently used order.
    QJsonArray runningEntries(const QStringList &recent);

    // The entry of the bundle at path with key, made afresh; none for a path
    // that is not an absolute ".app", a bundle without an identifier, or
    // this program itself (own, its bundle identifier).
    static std::optional<QJsonObject> entry(const QString &path, const QString &key, const QString &own);
    static QString ownBundleIdentifier();

  private:
    // What an application bundle gave, by its path.
    struct Made {
        QString path, bundleID;
        QJsonObject entry;
        std::optional<LYStandardSortKey> name; // made when the entry is first sorted
        qsizetype nameRank = 0;                // its place among the names made
        // The entry with the key it was given last ("assignedKey").
        QString key;
        QJsonObject keyed;
        quint64 usedIn = 0; // the build that last listed it
    };
    struct Hash {
        size_t operator()(const QString &text) const { return size_t(qHash(text)); }
    };

    Made *made(const QString &path, const QString &own);
    std::vector<Made *> running(const QStringList &recent, const QString &own);
    std::vector<Made *> dock(const QStringList &recent, const QString &own);
    static QJsonObject withKey(Made &made, const QString &key);
    void forgetUnused();
    void rankNames();

    // Node-based, so that the entries of a list being built stay in place.
    std::unordered_map<QString, Made, Hash> made_;
    quint64 builds_ = 0;
    bool nameRanksStale_ = false;
    // The entries build() listed last, and that list.
    std::vector<QJsonObject> lastEntries_;
    QJsonArray lastList_;
};
