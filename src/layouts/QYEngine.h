#pragma once

#include "base/LYError.h"
#include "layouts/LiveWindowRecord.h"
#include "layouts/QYRuleMatcherCache.h"
#include "layouts/RestoreReport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// The window-layouts engine: the store of "layouts.json" (profiles per display
// configuration and the feature's settings) and the operations on it.
//
// Holds no lock: the main thread and the "local.lanye.operations" queue use it
// one at a time, the queue only while the shell's busy flag is set.
class QYEngine {
  public:
    // On "layouts.json" in the data folder.
    QYEngine();
    // Loads the file at dataURL. Never fails: a file that cannot be read,
    // parsed, validated, backed up or converted blocks every write to it, and
    // loadWarning() says why.
    explicit QYEngine(const QString &dataURL);

    // Every profile in file order. Callers edit in place and put their change
    // back when save() fails.
    QJsonArray &profiles() { return profiles_; }
    const QJsonArray &profiles() const { return profiles_; }
    QJsonObject &settings() { return settings_; }
    const QJsonObject &settings() const { return settings_; }
    const QString &dataURL() const { return dataURL_; }
    // Why the store is blocked, or what the last load's migration did (also
    // a migration that an earlier process finished but did not live to tell).
    const QString &loadWarning() const { return loadWarning_; }
    // The user has seen loadWarning(): a migration's notice is not given
    // again at the next start.
    void loadWarningShown();
    bool loadBlocked() const { return loadBlocked_; }
    // Windows the last enumeration saw but did not capture.
    int lastCaptureSkipped() const { return lastCaptureSkipped_; }

    // The document a write emits: schema 3, rules reduced to what may be
    // stored, no legacy actions, no display numbers, filtered hot keys.
    QJsonObject database() const;
    // Validates, then replaces the file at url atomically (creating its folder).
    // Refused (42) when the file's reader would refuse it: over the data
    // file's read limit for the data file, over 20 MiB (an import's) elsewhere.
    bool writeDatabase(const QJsonObject &document, const QString &url, LYError *error) const;
    // Writes database() to the data file; refused (40) while blocked. Never
    // changes the store in memory.
    bool save(LYError *error);
    // Writes database() elsewhere; refused (40) only onto the data file itself
    // while blocked, however the location is spelled.
    bool exportToURL(const QString &url, LYError *error);
    // Replaces the store and the data file by a valid document (at most 20 MiB),
    // keeping the automatic-restore switches and a byte copy of the old file.
    // The way out of the blocked state.
    bool importFromURL(const QString &url, LYError *error);

    // Displays (QYDisplayConfiguration). The active displays sorted by id;
    // any thread, hopping to main for the screen names.
    static QJsonArray currentDisplays();
    // The display configuration's comparable text (empty for no display).
    static QString fingerprintForDisplays(const QJsonArray &displays);
    // The first profile of the current configuration; with create, a new
    // unsaved one is appended when none exists and the store is not blocked.
    std::optional<QJsonObject> currentProfile(bool create);
    // Moves the connected displays to the profile's arrangement (30-34). Main thread.
    static bool activateDisplayProfile(const QJsonObject &profile, LYError *error);

    // Window capture (QYWindowCapture) and storing (QYWindowStore), on the
    // "local.lanye.operations" queue; see there.
    QList<LiveWindowRecord> liveWindowsForPID(qint32 pid);
    static bool windowAccessGranted();
    static qint32 frontmostApplicationPID();
    static qint32 systemFocusedApplicationPID();
    static void waitForFocusRetry();
    std::optional<LiveWindowRecord> focusedWindowForPID(qint32 pid, LYError *error) const;
    std::optional<LiveWindowRecord> focusedWindow(LYError *error) const;
    int storeWindow(const LiveWindowRecord &record, const QString &profileID, LYError *error);
    int storeAllWindows(LYError *error);

    // Restore (QYProfileRestorer, QYGeometryWriter), on the same queue.
    static bool restoreSessionAvailable();
    static bool restoreGeometry(const LiveWindowRecord &record, const QJsonObject &rule, QString *failure);
    RestoreReport restoreProfile(const QJsonObject &profile, qint32 pid, const QString &reason);

    // One rule per application, from the first of its records.
    static QJsonArray applicationRecords(const QJsonArray &records);
    // The rules with each captured application's rule replaced in place
    // (keeping its id and label) or appended.
    static QJsonArray mergedWindows(const QJsonArray &windows, const QJsonArray &records);
    // The first rule of the document format that the document breaks.
    static bool validateDatabase(const QJsonValue &document, LYError *error);

    // Rule matching (QYRuleMatcher): one entry per window, its chosen rule or
    // null; every window is matched against the rules as they are now.
    static QJsonArray restorationPlanForWindows(const QList<LiveWindowRecord> &windows,
                                                const QJsonArray &records);
    static std::optional<QJsonObject> bestRecordForWindow(const LiveWindowRecord &window,
                                                          const QJsonArray &records);
    static double scoreRecord(const QJsonObject &record, const LiveWindowRecord &window);
    // Whether pattern is found in title (the compiler's error when it does not compile).
    static bool title(const QString &title, const QString &pattern, LYError *error);
    static int editDistance(const QString &a, const QString &b);
    // The matcher of rules, kept for the next restore of the same layout.
    const QYRuleMatcher &ruleMatcher(const QJsonArray &rules) { return ruleMatchers_.matcher(rules); }

  private:
    void load();
    void migrate(int schema);
    void block(const QString &warning);
    static QString migratedWarning(const QString &backup);
    QString migrationNoticeFile() const;
    void announcePendingMigration();

    QJsonArray profiles_;
    QJsonObject settings_;
    QString dataURL_;
    QString loadWarning_;
    bool loadBlocked_ = false;
    int lastCaptureSkipped_ = 0;
    QYRuleMatcherCache ruleMatchers_;
};
