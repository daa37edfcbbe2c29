#pragma once

#include "base/LYLocalizedCompare.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <unordered_map>
#include <vector>

struct LYRunningApplication;

// Builds the app bar's candidate lists (LYCandidates.h says what they hold)
// and remembers what it made: an application's entry with its collation key,
// its place in the recently used list, its fixed key and its entry with the
// key it was given, and which entry each running process gave. A list rebuilt
// for an activation, a launch or a health check reuses them for every
// application it met before, and reads a bundle again only when the bundles
// changed, so that a rebuild costs little more than ordering the list. What
// the last list did not use is forgotten. Main thread only.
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
        quint64 bundleRead = 0; // the bundles' change count when bundleID was read
        qsizetype bundle = 0;   // bundleID's number among those met (places_)
        QJsonObject entry;
        std::optional<LYStandardSortKey> name; // made when the entry is first sorted
        qsizetype nameRank = 0;                // its place among the names made
        // The fixed key of bundleID in the overrides of overridesRead.
        std::optional<QString> fixedKey;
        quint64 overridesRead = 0;
        // The entry with the key it was given last ("assignedKey"), and which
        // of the keyed entries the builder made it is; the first keyed entry.
        QString key;
        QJsonObject keyed, firstKeyed;
        quint64 keyedAs = 0;
        quint64 usedIn = 0; // the build that last listed it
    };
    // The entry a running process gave, found by its pid.
    struct Process {
        QString path;
        Made *made = nullptr;
        quint64 usedIn = 0;
    };
    struct Hash {
        size_t operator()(const QString &text) const { return size_t(qHash(text)); }
    };

    void begin(const QStringList &recent);
    Made *made(const QString &path);
    Made *made(const LYRunningApplication &app);
    std::vector<Made *> running();
    std::vector<Made *> dock();
    qsizetype bundleNumber(const QString &bundleID);
    void placeInRecent();
    void rankNames();
    const QString *fixedKey(Made &made) const;
    void readOverrides(const QJsonObject &overrides);
    const QJsonObject &withKey(Made &made, const QString &key);
    const QJsonValue &keyValue(const QString &key);
    void updateList(const std::vector<QJsonObject> &keyed, std::vector<quint64> &&keyedAs);
    void forgetUnused();

    // Node-based, so that the entries of a list being built stay in place.
    std::unordered_map<QString, Made, Hash> made_;
    std::unordered_map<qint32, Process> processes_;
    quint64 builds_ = 0;
    QString own_;
    quint64 bundleChanges_ = 0; // the bundles' change count in this build
    bool nameRanksStale_ = false;
    // Each bundle identifier met gets a number once; places_ holds each
    // number's place in recent_ (its size when absent), the list last built for.
    QHash<QString, qsizetype> bundleNumbers_;
    std::vector<qsizetype> places_;
    QStringList recent_;
    bool placesStale_ = false;
    // The overrides read last, their fixed keys, and how many were read.
    QJsonObject overrides_;
    QHash<QString, QString> fixedKeys_;
    quint64 overridesRead_ = 0;
    // The ranks running() sorted last, in launch order, and the order found.
    std::vector<quint64> sortedRanks_;
    std::vector<size_t> order_;
    quint64 keyedMade_ = 0;
    QHash<QString, QJsonValue> keyValues_; // the keys handed out, a few dozen
    // The keyed entries build() listed last (Made::keyedAs), and that list.
    std::vector<quint64> lastListed_;
    QJsonArray lastList_;
};
