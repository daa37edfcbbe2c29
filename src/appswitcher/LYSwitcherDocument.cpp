/*
 * Defines what a valid app switcher settings document is, and supplies its defaults, its store
 * file and the error for a failed save. LYValid combines the small checks above it; LYSwitcherFile
 * hands it to the store as the validity check, and LYWrite saves through that same store. The
 * readers at the end do not validate: a missing or unusable value reads as false or 0.
 */
#include "appswitcher/LYSwitcherDocument.h"

#include "base/LYAppBundlePath.h"
#include "base/QLNumber.h"
#include "input/LYPhysicalKeys.h"

#include <QJsonArray>
#include <QSet>
#include <cmath>

namespace {

// Four adjacent bits, 0x20000 up to 0x100000; their sum is also the largest value that
// validShortcutModifiers accepts.
constexpr qint64 LYModifierFlagsMask = 0x1E0000; // Shift, Control, Option, Command
constexpr qsizetype LYMaximumApplications = 36;

bool isFlag(const QJsonValue &value) {
    return QLFlag(value).has_value();
}

bool isIntegralIn(const QJsonValue &value, double low, double high) {
    if (!QLNumber(value))
        return false;
    const double number = value.toDouble();
    // JSON numbers are read as doubles, so 2.0 counts as whole and 1.5 does not. Both bounds are
    // inclusive.
    return number == std::trunc(number) && number >= low && number <= high;
}

bool isKey(const QJsonValue &value) {
    return value.isString() && LYKeyOrder().contains(value.toString());
}

bool isNonEmptyString(const QJsonValue &value) {
    return value.isString() && !value.toString().isEmpty();
}

// Absence is valid, but a member that is present must hold a flag.
bool validOptionalFlag(const QJsonObject &object, const QString &key) {
    return !object.contains(key) || isFlag(object.value(key));
}

// The whole record is optional, and so is each member checked here. Only the types are tested:
// empty strings and an empty warnings list pass.
bool validManicoImport(const QJsonObject &document) {
    if (!document.contains("manicoImport"))
        return true;
    const QJsonValue record = document.value("manicoImport");
    if (!record.isObject())
        return false;
    const QJsonObject object = record.toObject();
    for (const char *key : {"name", "identifier"})
        if (object.contains(key) && !object.value(key).isString())
            return false;
    if (!object.contains("warnings"))
        return true;
    const QJsonValue warnings = object.value("warnings");
    if (!warnings.isArray())
        return false;
    for (const QJsonValue &warning : warnings.toArray())
        if (!warning.isString())
            return false;
    return true;
}

bool validKeyOverrides(const QJsonObject &document) {
    if (!document.contains("keyOverrides"))
        return true;
    const QJsonValue overrides = document.value("keyOverrides");
    if (!overrides.isObject())
        return false;
    // Names are unique as members of an object, but their values need not be; the set refuses two
    // names that are mapped to the same key.
    QSet<QString> used;
    const QJsonObject object = overrides.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().isEmpty() || !isKey(it.value()))
            return false;
        const QString key = it.value().toString();
        if (used.contains(key))
            return false;
        used.insert(key);
    }
    return true;
}

bool validShortcutModifiers(const QJsonObject &entry) {
    if (!entry.contains("shortcutModifiers"))
        return true;
    const QJsonValue value = entry.value("shortcutModifiers");
    // The range check comes first so that no out-of-range double is converted.
    if (!isIntegralIn(value, 1, LYModifierFlagsMask))
        return false;
    // The range alone would let stray bits through: 0x10000 lies within it but outside the mask
    // and fails here, while 0x120000 (Command and Shift) passes. Zero has already failed the lower
    // bound, so at least one modifier is required.
    return (qint64(value.toDouble()) & ~LYModifierFlagsMask) == 0;
}

bool validApplications(const QJsonObject &document) {
    const QJsonValue applications = document.value("applications");
    // The list is required but may be empty; a document without it is invalid.
    if (!applications.isArray() || applications.toArray().size() > LYMaximumApplications)
        return false;
    QSet<QString> keys;
    QSet<QString> bundleIDs;
    for (const QJsonValue &element : applications.toArray()) {
        if (!element.isObject())
            return false;
        const QJsonObject entry = element.toObject();
        if (!validShortcutModifiers(entry))
            return false;
        const QJsonValue path = entry.value("path");
        if (!isNonEmptyString(entry.value("bundleID")) || !path.isString() ||
            !LYIsAppBundlePath(path.toString()) || !isNonEmptyString(entry.value("name")) ||
            !isKey(entry.value("key")))
            return false;
        const QString key = entry.value("key").toString();
        const QString bundleID = entry.value("bundleID").toString();
        // Keys and bundle identifiers must each be unique across the list, so an entry that
        // repeats either one makes the document invalid.
        if (keys.contains(key) || bundleIDs.contains(bundleID))
            return false;
        keys.insert(key);
        bundleIDs.insert(bundleID);
    }
    return true;
}

} // namespace

// Has each member that LYValid requires, including the empty application list. The optional ones
// are left out, so directShortcutsEnabled reads as false.
QJsonObject LYDefaultSwitcherSettings() {
    return QJsonObject{
        {"schemaVersion", 1}, {"enabled", true},  {"hideFrontmost", true},        {"delay", 0.18},
        {"mode", 0},          {"combination", 0}, {"applications", QJsonArray()},
    };
}

bool LYValid(const QJsonValue &value) {
    if (!value.isObject())
        return false;
    const QJsonObject document = value.toObject();
    const QJsonValue schemaVersion = document.value("schemaVersion");
    const QJsonValue delay = document.value("delay");
    // The delay may be a fraction from 0 to 1.5 inclusive, whereas mode and combination must be
    // whole numbers. Members that no check names do not make the document invalid.
    return QLNumber(schemaVersion) && schemaVersion.toDouble() == 1 && isFlag(document.value("enabled")) &&
           isFlag(document.value("hideFrontmost")) && QLNumber(delay) && delay.toDouble() >= 0 &&
           delay.toDouble() <= 1.5 && isIntegralIn(document.value("mode"), 0, 2) &&
           isIntegralIn(document.value("combination"), 0, 4) &&
           validOptionalFlag(document, "directShortcutsEnabled") && validManicoImport(document) &&
           validKeyOverrides(document) && validApplications(document);
}

LYStoreFile LYSwitcherFile(const QString &path) {
    return LYStoreFile(path, {.maxBytes = LYSwitcherReadLimit}, LYValid);
}

bool LYWrite(const QJsonObject &document, const QString &path, bool blocked, LYError *error) {
    LYStoreFile file = LYSwitcherFile(path);
    // The store object is new on each call and knows nothing of an earlier failed read, so the
    // caller has to pass that knowledge in.
    if (blocked)
        file.block();
    QString message;
    // Blocked and Invalid have fixed texts; the other failures pass on the message that the store
    // filled in. Refusals to replace the file use the switcher's own domain with code 1, and file
    // system failures use the Cocoa domain.
    switch (file.write(document, &message)) {
    case LYStoreFile::Write::Written:
        return true;
    case LYStoreFile::Write::Blocked:
        return LYFail(error, LYSwitcherErrorDomain, 1,
                      QStringLiteral("原设置文件无法读取，已停止保存以保护原文件。请先备份并修复该文件。"));
    case LYStoreFile::Write::Invalid:
        return LYFail(error, LYSwitcherErrorDomain, 1, QStringLiteral("设置格式无效，未保存。"));
    case LYStoreFile::Write::Unreadable:
        return LYFail(error, LYSwitcherErrorDomain, 1, message);
    case LYStoreFile::Write::NoFolder:
        return LYFail(error, "NSCocoaErrorDomain", 513, message);
    // Leaves the switch for the general write error below, which also ends the function for a
    // result that no case names.
    case LYStoreFile::Write::Failed:
        break;
    }
    return LYFail(error, "NSCocoaErrorDomain", 512, message);
}

bool LYSwitcherFlag(const QJsonObject &settings, const QString &key) {
    return QLFlag(settings.value(key)).value_or(false);
}

int LYSwitcherModeOf(const QJsonObject &settings) {
    // toInt gives 0 when the member is missing or is not a whole number, which is also the default
    // mode.
    return settings.value("mode").toInt();
}

bool LYDirectShortcutsWanted(const QJsonObject &settings) {
    // The flag alone is not enough: in another mode it stays stored but has no effect here.
    return LYSwitcherFlag(settings, "directShortcutsEnabled") && LYSwitcherModeOf(settings) == LYModeCustom;
}
