/*
 * Edits work on copies: an edit takes one member out of the settings, changes it and inserts it
 * into a copy of the document, because Qt's JSON containers hand out values rather than
 * references. The custom list is the "applications" array, addressed by row; the automatic lists
 * use "keyOverrides", an object keyed by bundle identifier. Both key setters look up the key's
 * other holder first and settle that one before assigning, so a key that had one holder still has
 * one afterwards. An edit whose application is not listed answers the settings unchanged.
 */
#include "appswitcher/LYSwitcherEdits.h"

#include "appswitcher/LYSwitcherDocument.h"
#include "base/LYNumberText.h"
#include "input/LYPhysicalKeys.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

const QString kApplications = QStringLiteral("applications");
const QString kKeyOverrides = QStringLiteral("keyOverrides");
constexpr double kLongestDelay = 1.5;

// An entry that is no object, or has no such member, reads as an empty string.
QString bundleOf(const QJsonValue &entry) {
    return entry.toObject().value(QStringLiteral("bundleID")).toString();
}

QString keyOf(const QJsonValue &entry) {
    return entry.toObject().value(QStringLiteral("key")).toString();
}

// at() gives a copy, so the changed entry has to be put back with replace().
void setKey(QJsonArray &applications, qsizetype row, const QString &key) {
    QJsonObject entry = applications.at(row).toObject();
    entry.insert(QStringLiteral("key"), key);
    applications.replace(row, entry);
}

} // namespace

LYAddedEntries LYAddEntries(const QJsonObject &settings, const QJsonArray &entries) {
    LYAddedEntries result{settings};
    QJsonArray applications = settings.value(kApplications).toArray();
    // Both sets grow with each appended entry, so a bundle identifier repeated within entries is
    // added once and no key is given out twice.
    QSet<QString> bundles;
    QSet<QString> keys;
    for (const QJsonValue &entry : applications) {
        bundles.insert(bundleOf(entry));
        keys.insert(keyOf(entry));
    }
    for (const QJsonValue &value : entries) {
        const QString bundleID = bundleOf(value);
        if (bundles.contains(bundleID))
            continue;
        const auto free = std::find_if(LYKeyOrder().begin(), LYKeyOrder().end(),
                                       [&keys](const QString &key) { return !keys.contains(key); });
        // No later entry could find a key either, so the loop ends; the entries appended so far
        // stay. Entries already listed are skipped before this test and never set ranFull.
        if (free == LYKeyOrder().end()) {
            result.ranFull = true;
            break;
        }
        QJsonObject entry = value.toObject();
        // Replaces whatever key the entry brought along.
        entry.insert(QStringLiteral("key"), *free);
        applications.append(entry);
        keys.insert(*free);
        bundles.insert(bundleID);
        ++result.added;
    }
    result.settings.insert(kApplications, applications);
    result.settings.insert(QStringLiteral("mode"), LYModeCustom);
    return result;
}

qsizetype LYApplicationRow(const QJsonArray &applications, const QString &bundleID) {
    for (qsizetype row = 0; row < applications.size(); ++row)
        if (bundleOf(applications.at(row)) == bundleID)
            return row;
    return -1;
}

// bundleID's own entry is passed over, so choosing the key it already has meets no holder.
qsizetype LYKeyHolderRow(const QJsonArray &applications, const QString &bundleID, const QString &key) {
    for (qsizetype row = 0; row < applications.size(); ++row)
        if (keyOf(applications.at(row)) == key && bundleOf(applications.at(row)) != bundleID)
            return row;
    return -1;
}

QJsonObject LYSetApplicationKey(const QJsonObject &settings, const QString &bundleID, const QString &key) {
    QJsonArray applications = settings.value(kApplications).toArray();
    const qsizetype row = LYApplicationRow(applications, bundleID);
    if (row < 0)
        return settings;
    const qsizetype holder = LYKeyHolderRow(applications, bundleID, key);
    // The holder goes first, while the row still has its old key. With A on row 0 and B on row 1,
    // giving A to row 1 puts B on row 0 here, then A on row 1.
    if (holder >= 0)
        setKey(applications, holder, keyOf(applications.at(row)));
    setKey(applications, row, key);
    QJsonObject edited = settings;
    edited.insert(kApplications, applications);
    return edited;
}

QString LYOverrideHolder(const QJsonObject &settings, const QString &bundleID, const QString &key) {
    const QJsonObject overrides = settings.value(kKeyOverrides).toObject();
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        if (it.key() != bundleID && it.value().toString() == key)
            return it.key();
    return {};
}

QJsonObject LYSetKeyOverride(const QJsonObject &settings, const QString &bundleID, const QString &key) {
    QJsonObject overrides = settings.value(kKeyOverrides).toObject();
    if (key.isEmpty()) {
        overrides.remove(bundleID);
    } else {
        // If one application has A and bundleID has B, choosing A hands B to the other. If
        // bundleID had no fixed key there is nothing to hand over, so the other's entry is
        // removed; otherwise both would be fixed to A.
        const QString holder = LYOverrideHolder(settings, bundleID, key);
        if (!holder.isEmpty()) {
            if (overrides.contains(bundleID))
                overrides.insert(holder, overrides.value(bundleID));
            else
                overrides.remove(holder);
        }
        overrides.insert(bundleID, key);
    }
    QJsonObject edited = settings;
    edited.insert(kKeyOverrides, overrides);
    return edited;
}

QJsonObject LYSetShortcutModifiers(const QJsonObject &settings, const QString &bundleID, quint64 modifiers) {
    QJsonArray applications = settings.value(kApplications).toArray();
    const qsizetype row = LYApplicationRow(applications, bundleID);
    if (row < 0)
        return settings;
    QJsonObject entry = applications.at(row).toObject();
    // The cast is needed because QJsonValue has no constructor for unsigned 64-bit integers.
    if (modifiers)
        entry.insert(QStringLiteral("shortcutModifiers"), qint64(modifiers));
    else
        entry.remove(QStringLiteral("shortcutModifiers"));
    applications.replace(row, entry);
    QJsonObject edited = settings;
    edited.insert(kApplications, applications);
    // Clearing the modifiers leaves the switch as it is, since other entries may still have
    // theirs.
    if (modifiers)
        edited.insert(QStringLiteral("directShortcutsEnabled"), 1);
    return edited;
}

// Both rows must exist in the array. Whole entries change places, so each keeps its key and
// modifiers.
QJsonObject LYSwapApplications(const QJsonObject &settings, qsizetype first, qsizetype second) {
    QJsonArray applications = settings.value(kApplications).toArray();
    const QJsonValue kept = applications.at(first);
    applications.replace(first, applications.at(second));
    applications.replace(second, kept);
    QJsonObject edited = settings;
    edited.insert(kApplications, applications);
    return edited;
}

// row must exist: the -1 of LYApplicationRow has to be caught before calling this.
QJsonObject LYRemoveApplication(const QJsonObject &settings, qsizetype row) {
    QJsonArray applications = settings.value(kApplications).toArray();
    applications.removeAt(row);
    QJsonObject edited = settings;
    edited.insert(kApplications, applications);
    return edited;
}

std::optional<double> LYReadDelay(const QString &text) {
    const std::optional<double> delay = LYParseDouble(text.trimmed());
    // The finite test is needed for NaN, which compares false against both bounds and would pass
    // them. The bounds are included: 0 and 1.5 are accepted, 1.6 is not.
    if (!delay || !std::isfinite(*delay) || *delay < 0 || *delay > kLongestDelay)
        return std::nullopt;
    return delay;
}
