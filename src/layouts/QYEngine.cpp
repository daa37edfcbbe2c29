/*
 * Holds the profiles and settings in memory, loads them on construction, writes them back, and
 * passes window capture, matching and restoring on to helper classes. Reading goes through
 * readDocument, which validates before anything is taken over; writing goes through writeDatabase,
 * which validates again and refuses what its reader could not read back. A file in an older schema
 * is backed up, converted and saved while loading. If reading or converting fails, loadBlocked_
 * stops save and the creation of profiles, so the file on disk survives until importFromURL
 * succeeds.
 */
#include "layouts/QYEngine.h"

#include "base/LYDataFileNames.h"
#include "base/LYEchoedText.h"
#include "base/LYFileRefusals.h"
#include "base/LYJsonFile.h"
#include "base/LYPaths.h"
#include "layouts/QYDatabaseValidator.h"
#include "layouts/QYDisplayConfiguration.h"
#include "layouts/QYGeometryWriter.h"
#include "layouts/QYLayoutsDocument.h"
#include "layouts/QYProfileRestorer.h"
#include "layouts/QYRuleMatcher.h"
#include "layouts/QYWindowCapture.h"
#include "layouts/QYWindowStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <QStringList>
#include <cerrno>
#include <functional>
#include <sys/stat.h>

namespace {

// The data file has no size of its own; this bounds what a read can cost.
constexpr qint64 dataFileLimit = 64LL * 1024 * 1024;
// 20 × 1024 × 1024 bytes, the 20 MB named in the message of code 41. Exports are held to it too,
// so that they can be imported again.
constexpr qint64 importLimit = 20971520;

// File-system failures keep the system's text; 0 marks them as not one of
// the engine's own codes.
constexpr int systemErrorCode = 0;

using FileReader = LYReadStatus (*)(const QString &, qint64, QByteArray *, QString *);

// Reads, parses and validates a document. Missing leaves *error untouched.
LYReadStatus readDocument(FileReader read, const QString &path, qint64 limit, QJsonObject *document,
                          LYError *error) {
    QByteArray bytes;
    QString message;
    const LYReadStatus status = read(path, limit, &bytes, &message);
    if (status == LYReadStatus::Missing)
        return status;
    if (status == LYReadStatus::Failed) {
        QYFail(error, systemErrorCode, message);
        return status;
    }
    QJsonParseError parseError{};
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        QYFail(error, systemErrorCode, parseError.errorString());
        return LYReadStatus::Failed;
    }
    // A top level that is not an object is the validator's to name (50).
    const QJsonValue root = parsed.isObject() ? QJsonValue(parsed.object()) : QJsonValue(parsed.array());
    // The validator sets its own codes, which is how importFromURL tells a broken rule from a read
    // or parse failure. *document is assigned only after this check, so a failure leaves the
    // caller's object as it was.
    if (!QYEngine::validateDatabase(root, error))
        return LYReadStatus::Failed;
    *document = root.toObject();
    return LYReadStatus::Read;
}

// Keys in over win, and keys it lacks keep the value from base, so a file without some setting
// gets its default. Only top-level keys are merged: a nested object replaces the one in base as a
// whole.
QJsonObject overlaid(QJsonObject base, const QJsonObject &over) {
    for (auto it = over.begin(); it != over.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Elements that are not objects pass through unchanged, so they are still there for the validator
// to see when the document is written.
QJsonArray mapObjects(const QJsonArray &array, const std::function<QJsonObject(const QJsonObject &)> &map) {
    QJsonArray mapped;
    for (const QJsonValue &value : array)
        mapped.append(value.isObject() ? QJsonValue(map(value.toObject())) : value);
    return mapped;
}

// The label is copied from the rule itself, so it is kept whatever QYSanitizedWindow returns.
QJsonObject storedRule(const QJsonObject &rule) {
    QJsonObject stored = QYSanitizedWindow(rule);
    if (rule.contains("label"))
        stored.insert("label", rule.value("label"));
    return stored;
}

// Works on its own copy of the profile, so the one in memory keeps its fields. The isArray checks
// matter: toArray on any other value gives an empty array, which would silently replace a
// malformed one.
QJsonObject storedProfile(QJsonObject profile) {
    profile.remove("actions");
    if (profile.value("windows").isArray())
        profile.insert("windows", mapObjects(profile.value("windows").toArray(), storedRule));
    if (profile.value("displays").isArray()) {
        profile.insert("displays", mapObjects(profile.value("displays").toArray(), [](QJsonObject display) {
                           display.remove("cgID");
                           return display;
                       }));
    }
    return profile;
}

} // namespace

QYEngine::QYEngine() : QYEngine(LYDataFile(LYLayoutsFileName)) {}

// The defaults are in place before load runs, so a missing or refused file still leaves usable
// settings.
QYEngine::QYEngine(const QString &dataURL) : settings_(QYDefaultSettings()), dataURL_(dataURL) {
    load();
}

void QYEngine::load() {
    QJsonObject document;
    LYError error;
    switch (readDocument(LYReadStoreFile, dataURL_, dataFileLimit, &document, &error)) {
    // No file is a normal first start: no profiles, default settings, and saving stays allowed.
    case LYReadStatus::Missing:
        return;
    case LYReadStatus::Failed: {
        const QString cause = error.description.isEmpty() ? QStringLiteral("数据格式无效")
                                                          : LYWithoutFullStop(error.description);
        block(QStringLiteral("无法读取布局文件 %1：%2。原文件已保留；请先备份并导入有效配置。")
                  .arg(LYEchoedText(dataURL_), cause));
        LYReportFileRefusal(dataURL_, cause + QStringLiteral("；原文件已保留，导入有效配置之前不会写入它"));
        return;
    }
    case LYReadStatus::Read:
        break;
    }
    profiles_ = document.value("profiles").toArray();
    settings_ = overlaid(QYDefaultSettings(), document.value("settings").toObject());
    QYFilterHotkeys(settings_);
    const int schema = document.value("schemaVersion").toInt();
    // Any schema but 3 is converted and saved at once. With schema 3 there may still be a notice
    // from an earlier conversion whose warning was not shown.
    if (schema != 3)
        migrate(schema);
    else
        announcePendingMigration();
}

// The order is backup, conversion in memory, notice, save. Each failure that ends the conversion
// blocks saving, so the old file stays in place.
void QYEngine::migrate(int schema) {
    QString backup;
    QString message;
    // Without a backup nothing is converted, because the save below replaces the only copy of the
    // old data.
    if (!LYBackUpFile(dataURL_, LYMigrationBackupPrefix, &backup, &message)) {
        block(QStringLiteral("无法备份旧布局，已停止转换和保存：%1。").arg(LYWithoutFullStop(message)));
        return;
    }
    // Schema 1 needs this conversion as well as the removal of old actions; other older files need
    // only the removal.
    if (schema == 1)
        QYConvertProfiles(profiles_);
    QYRemoveLegacyActions(profiles_);
    // Written before the converted file: a start after the process died
    // anywhere past this point still tells the user where the backup is.
    LYWriteFileAtomically(migrationNoticeFile(), backup.toUtf8(), &message);
    LYError error;
    // Goes through database, which labels the document as schema 3, so the next launch does not
    // convert it again.
    if (!save(&error)) {
        // The data file was not converted, so the notice would announce an upgrade that did not
        // take place.
        QFile::remove(migrationNoticeFile());
        block(QStringLiteral("旧布局已备份，但转换保存失败：%1。请先解决保存问题。")
                  .arg(LYWithoutFullStop(error.description)));
        return;
    }
    loadWarning_ = migratedWarning(backup);
}

QString QYEngine::migratedWarning(const QString &backup) {
    return QStringLiteral("已升级布局格式并移除旧动作数据。原文件已完整备份在 %1，窗口布局与设置保留。")
        .arg(LYEchoedText(backup));
}

QString QYEngine::migrationNoticeFile() const {
    return QFileInfo(dataURL_).dir().filePath(LYMigrationNoticeFileName);
}

// Repeats the upgrade warning on each launch until loadWarningShown removes the notice. The notice
// file holds nothing but the path of the backup.
void QYEngine::announcePendingMigration() {
    QByteArray bytes;
    QString message;
    constexpr qint64 noticeLimit = 65536;
    if (LYReadStoreFile(migrationNoticeFile(), noticeLimit, &bytes, &message) != LYReadStatus::Read)
        return;
    const QString backup = QString::fromUtf8(bytes);
    // The warning is only of use while the backup it points to exists; otherwise the notice is
    // dropped.
    if (QFileInfo(backup).isFile())
        loadWarning_ = migratedWarning(backup);
    else
        QFile::remove(migrationNoticeFile());
}

// To be called once the user has seen the warning; calling it earlier loses the repeat at the next
// launch.
void QYEngine::loadWarningShown() {
    QFile::remove(migrationNoticeFile());
}

// The warning doubles as the error text of save, so the user learns the cause there too.
// importFromURL lifts the block after its write has succeeded.
void QYEngine::block(const QString &warning) {
    loadBlocked_ = true;
    loadWarning_ = warning;
}

// Builds the document to be stored from copies, so stripping fields and filtering hotkeys here
// leaves profiles_ and settings_ unchanged.
QJsonObject QYEngine::database() const {
    QJsonArray profiles = mapObjects(profiles_, storedProfile);
    QJsonObject settings = settings_;
    QYFilterHotkeys(settings);
    return QJsonObject{{"schemaVersion", 3}, {"profiles", profiles}, {"settings", settings}};
}

bool QYEngine::writeDatabase(const QJsonObject &document, const QString &url, LYError *error) const {
    if (!validateDatabase(document, error))
        return false;
    const QByteArray bytes = LYPrettyJson(document);
    QString message;
    // The data file is read back at the next launch, any other file by an
    // import; neither is written when its reader would refuse it.
    const qint64 readLimit =
        LYResolvedLocation(url) == LYResolvedLocation(dataURL_) ? dataFileLimit : importLimit;
    // A document of 30 MB can therefore be saved as the data file, whose limit is 64 MB, but not
    // exported to another file.
    if (!LYReadableJsonFile(bytes, readLimit, &message))
        return QYFail(
            error, 42,
            QStringLiteral("文件“%1”保存后将无法读回（%2），未保存。").arg(LYEchoedText(url), message));
    // The file is written only if its folder could be made, and message holds the text of
    // whichever step failed.
    if (!LYCreateFolders(QFileInfo(url).path(), &message) || !LYWriteStoreFile(url, bytes, &message))
        return QYFail(error, systemErrorCode, message);
    return true;
}

bool QYEngine::save(LYError *error) {
    if (loadBlocked_)
        return QYFail(error, 40,
                      loadWarning_.isEmpty() ? QStringLiteral("原布局文件损坏，已禁止覆盖。") : loadWarning_);
    return writeDatabase(database(), dataURL_, error);
}

// While loading is blocked, an export to another place still works and contains what is in memory;
// only the data file itself is refused.
bool QYEngine::exportToURL(const QString &url, LYError *error) {
    // Compared as real locations, so a link to the data folder is no way round.
    if (loadBlocked_ && LYResolvedLocation(url) == LYResolvedLocation(dataURL_))
        return QYFail(error, 40,
                      loadWarning_.isEmpty() ? QStringLiteral("原布局文件损坏，已禁止覆盖。") : loadWarning_);
    return writeDatabase(database(), url, error);
}

// Replaces the data file and then the state in memory. Each failure returns before the members are
// touched, so the old profiles, settings and any block stay as they were.
bool QYEngine::importFromURL(const QString &url, LYError *error) {
    // Exactly 20971520 bytes still pass. A missing file has size 0 here and is reported by the
    // Missing case below.
    if (QFileInfo(url).size() > importLimit)
        return QYFail(error, 41, "配置文件超过 20 MB，无法导入。");
    QJsonObject imported;
    // Kept apart from *error because error may be null, while the code is needed below to choose
    // the wording.
    LYError failure;
    switch (readDocument(LYReadBoundedFile, url, importLimit, &imported, &failure)) {
    case LYReadStatus::Missing:
        return QYFail(error, systemErrorCode,
                      LYFileErrorText(QStringLiteral("无法读取文件"), url, LYSystemErrorText(ENOENT)));
    case LYReadStatus::Failed:
        // The validator's own texts stay as they are; a read or parse failure names the file.
        if (failure.code == systemErrorCode)
            failure.description = LYFileErrorText(QStringLiteral("无法读取文件"), url, failure.description);
        if (error)
            *error = failure;
        return false;
    case LYReadStatus::Read:
        break;
    }

    // This also covers a file that could not be loaded: it is backed up before the import replaces
    // it.
    if (QFileInfo::exists(dataURL_)) {
        QString backup;
        QString message;
        if (!LYBackUpFile(dataURL_, LYImportBackupPrefix, &backup, &message))
            return QYFail(error, systemErrorCode, message);
    }
    QJsonObject settings = overlaid(QYDefaultSettings(), imported.value("settings").toObject());
    QYFilterHotkeys(settings);
    // Whether restores run on their own stays the user's choice on this machine.
    for (const char *key : {"autoRestore", "restoreOnLaunch"})
        settings.insert(QLatin1String(key), settings_.value(QLatin1String(key)).isUndefined()
                                                ? QJsonValue(true)
                                                : settings_.value(QLatin1String(key)));
    QJsonArray profiles = imported.value("profiles").toArray();
    QYRemoveLegacyActions(profiles);
    QYConvertProfiles(profiles);
    // The result is labelled schema 3 whatever version the imported file had, so old actions must
    // be removed and the profiles converted before this point.
    const QJsonObject document{{"schemaVersion", 3}, {"profiles", profiles}, {"settings", settings}};
    // Calls writeDatabase directly, since save would refuse while loading is blocked and an import
    // is the way out of that state.
    if (!writeDatabase(document, dataURL_, error))
        return false;
    // Memory follows only after the write, so it does not run ahead of the file.
    profiles_ = profiles;
    settings_ = settings;
    loadBlocked_ = false;
    loadWarning_.clear();
    return true;
}

QJsonArray QYEngine::currentDisplays() {
    return QYDisplayConfiguration::currentDisplays();
}

QString QYEngine::fingerprintForDisplays(const QJsonArray &displays) {
    return QYDisplayConfiguration::fingerprint(displays);
}

// Finds the profile by the fingerprint of the connected displays; if several share it, the first
// in the list wins. The result is a copy, so changing it does not change profiles_.
std::optional<QJsonObject> QYEngine::currentProfile(bool create) {
    const QJsonArray displays = currentDisplays();
    if (displays.isEmpty())
        return std::nullopt;
    const QString fingerprint = fingerprintForDisplays(displays);
    for (const QJsonValue &profile : std::as_const(profiles_))
        if (profile.toObject().value("fingerprint") == fingerprint)
            return profile.toObject();
    // While loading is blocked a new profile could not be saved, so none is made.
    if (!create || loadBlocked_)
        return std::nullopt;
    const QJsonObject profile = QYDisplayConfiguration::newProfile(displays);
    // Added in memory only; it reaches the disk with the next save.
    profiles_.append(profile);
    return profile;
}

bool QYEngine::activateDisplayProfile(const QJsonObject &profile, LYError *error) {
    return QYDisplayConfiguration::activate(profile, error);
}

QList<LiveWindowRecord> QYEngine::liveWindowsForPID(qint32 pid) {
    lastCaptureSkipped_ = 0;
    // The capture is built anew for each call, so it works with the settings as they are now.
    QYCapturedWindows captured = QYWindowCapture(settings_).liveWindows(pid);
    // Kept in a member because the return value has room only for the windows; the next call
    // overwrites it.
    lastCaptureSkipped_ = captured.skipped;
    // The move is needed because a member of a local object is not moved on return by itself;
    // without it the list would be copied.
    return std::move(captured.windows);
}

bool QYEngine::windowAccessGranted() {
    return QYWindowCapture::windowAccessGranted();
}

qint32 QYEngine::frontmostApplicationPID() {
    return QYWindowCapture::frontmostApplicationPID();
}

qint32 QYEngine::systemFocusedApplicationPID() {
    return QYWindowCapture::systemFocusedApplicationPID();
}

void QYEngine::waitForFocusRetry() {
    QYWindowCapture::waitForFocusRetry();
}

std::optional<LiveWindowRecord> QYEngine::focusedWindowForPID(qint32 pid, LYError *error) const {
    return QYWindowCapture(settings_).focusedWindowForPID(pid, error);
}

std::optional<LiveWindowRecord> QYEngine::focusedWindow(LYError *error) const {
    return QYWindowCapture(settings_).focusedWindow(error);
}

int QYEngine::storeWindow(const LiveWindowRecord &record, const QString &profileID, LYError *error) {
    // The store is built for this one call and works through the engine, as do the one in
    // storeAllWindows and the restorer in restoreProfile.
    return QYWindowStore(*this).storeWindow(record, profileID, error);
}

int QYEngine::storeAllWindows(LYError *error) {
    return QYWindowStore(*this).storeAllWindows(error);
}

bool QYEngine::restoreSessionAvailable() {
    return QYProfileRestorer::sessionAvailable();
}

bool QYEngine::restoreGeometry(const LiveWindowRecord &record, const QJsonObject &rule, QString *failure) {
    return QYSetGeometry(record, rule, failure);
}

RestoreReport QYEngine::restoreProfile(const QJsonObject &profile, qint32 pid, const QString &reason) {
    return QYProfileRestorer(*this).restore(profile, pid, reason);
}

// Reduces window records to one rule for each application. The first record of a bundleID wins:
// records of A, B and A again give two rules, made from the first A and from B.
QJsonArray QYEngine::applicationRecords(const QJsonArray &records) {
    QJsonArray rules;
    QSet<QString> taken;
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        const QJsonValue bundleID = record.value("bundleID");
        // A record without a usable bundleID names no application, so no rule can be made from it.
        if (!bundleID.isString() || bundleID.toString().isEmpty() || taken.contains(bundleID.toString()))
            continue;
        QJsonObject rule = storedRule(record);
        // Set after storedRule so that they override any scope, exclusivity or title pattern the
        // record brought along; the rule is to cover the application as a whole.
        rule.insert("matchScope", "application");
        rule.insert("exclusive", false);
        rule.insert("pattern", "");
        rules.append(rule);
        taken.insert(bundleID.toString());
    }
    return rules;
}

// Here windows holds the new captures and records the existing rules. A rule for an application
// found in both is replaced where it stands, new ones go to the end, and the rest stay: rules A, B
// with windows B, C give A, new B, C.
QJsonArray QYEngine::mergedWindows(const QJsonArray &windows, const QJsonArray &records) {
    QJsonArray merged = QYDeepCopy(records).value_or(QJsonArray()).toArray();
    for (const QJsonValue &value : applicationRecords(windows)) {
        QJsonObject rule = value.toObject();
        // Finds the first rule with this bundleID; later rules with the same one are left as they
        // are.
        const auto existing = std::find_if(merged.begin(), merged.end(), [&](const QJsonValue &old) {
            return old.toObject().value("bundleID") == rule.value("bundleID");
        });
        if (existing == merged.end()) {
            merged.append(rule);
            continue;
        }
        const QJsonObject old = existing->toObject();
        // The replaced rule keeps its id, and below its label, so it remains the same rule to
        // whoever refers to it; the other fields come from the new capture.
        rule.insert("id", old.value("id"));
        if (old.contains("label"))
            rule.insert("label", old.value("label"));
        *existing = rule;
    }
    return merged;
}

bool QYEngine::validateDatabase(const QJsonValue &document, LYError *error) {
    return QYDatabaseValidator::validate(document, error);
}

QJsonArray QYEngine::restorationPlanForWindows(const QList<LiveWindowRecord> &windows,
                                               const QJsonArray &records) {
    return QYRuleMatcher(records).plan(windows);
}

std::optional<QJsonObject> QYEngine::bestRecordForWindow(const LiveWindowRecord &window,
                                                         const QJsonArray &records) {
    // The matcher answers with a position in records, so the record is taken from that same array;
    // without a match the result is empty.
    const std::optional<qsizetype> index = QYRuleMatcher(records).bestRuleIndex(window);
    return index ? std::optional(records.at(*index).toObject()) : std::nullopt;
}

double QYEngine::scoreRecord(const QJsonObject &record, const LiveWindowRecord &window) {
    return QYRuleMatcher::score(record, window);
}

bool QYEngine::title(const QString &title, const QString &pattern, LYError *error) {
    return QYRuleMatcher::titleMatchesPattern(title, pattern, error);
}

int QYEngine::editDistance(const QString &a, const QString &b) {
    return QYRuleMatcher::editDistance(a, b);
}
