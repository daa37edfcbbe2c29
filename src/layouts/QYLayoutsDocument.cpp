/*
 * Helpers for the stored layouts JSON that report errors, test and copy values, and trim or
 * convert settings and profile lists. The filters and conversions edit the object or array they
 * are handed, while the copying helpers return a new value. Both profile conversions go through
 * changeEachProfile, and the reduction of rules is left to QYEngine.
 */
#include "layouts/QYLayoutsDocument.h"

#include "base/QLNumber.h"
#include "layouts/QYEngine.h"

#include <algorithm>
#include <cmath>

bool QYFail(LYError *error, int code, const QString &text) {
    return LYFail(error, QYErrorDomain, code, text.isEmpty() ? QStringLiteral("操作失败") : text);
}

bool QYFlagIsSet(const QJsonValue &value) {
    return value.isBool() ? value.toBool() : QLNumber(value) && value.toDouble() != 0;
}

// Recurses through containers and stops at the first bad number: [1, {"a": NaN}] fails two levels
// down, while an empty array or object passes because all_of holds for no elements.
bool QYIsSerializable(const QJsonValue &value) {
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(),
                           [](const QJsonValue &v) { return QYIsSerializable(v); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(),
                           [](const QJsonValue &v) { return QYIsSerializable(v); });
    }
    return true;
}

std::optional<QJsonValue> QYDeepCopy(const QJsonValue &value) {
    // Qt's JSON containers are values (copy on write), so a copy already shares
    // nothing observable; what remains of the round trip is its refusal.
    if (!(value.isObject() || value.isArray()) || !QYIsSerializable(value))
        return std::nullopt;
    return value;
}

QJsonObject QYSanitizedWindow(const QJsonObject &record) {
    static const QStringList whitelist = {
        "id", "bundleID", "appName", "title",  "document",  "role",    "subrole",   "identifier",
        "x",  "y",        "width",   "height", "displayID", "pattern", "exclusive", "matchScope",
    };
    QJsonObject sanitized;
    for (const QString &key : whitelist) {
        // A key the record lacks stays absent instead of being added as null; a null that is
        // present is copied.
        const auto it = record.constFind(key);
        if (it != record.constEnd())
            sanitized.insert(key, it.value());
    }
    return sanitized;
}

void QYFilterHotkeys(QJsonObject &settings) {
    const QJsonObject hotkeys = settings.value("hotkeys").toObject();
    QJsonObject filtered;
    for (const char *action : {"restoreAll", "storeAll", "menu"}) {
        const auto it = hotkeys.constFind(QLatin1String(action));
        if (it != hotkeys.constEnd())
            filtered.insert(it.key(), it.value());
    }
    // Inserted even when nothing was kept, so "hotkeys" exists as an object afterwards.
    settings.insert("hotkeys", filtered);
}

namespace {

// Entries that are not objects are left untouched and keep their place.
template <typename Change> void changeEachProfile(QJsonArray &profiles, Change change) {
    for (auto slot : profiles) {
        if (!slot.isObject())
            continue;
        QJsonObject profile = slot.toObject();
        change(profile);
        // toObject() gave a copy, so the change reaches the array only through this assignment to
        // the element reference.
        slot = profile;
    }
}

} // namespace

void QYRemoveLegacyActions(QJsonArray &profiles) {
    changeEachProfile(profiles, [](QJsonObject &profile) { profile.remove("actions"); });
}

void QYConvertProfiles(QJsonArray &profiles) {
    changeEachProfile(profiles, [](QJsonObject &profile) {
        // A profile without "windows" passes an empty array here and has the key afterwards.
        profile.insert("windows", QYEngine::applicationRecords(profile.value("windows").toArray()));
    });
}

QJsonObject QYDefaultSettings() {
    return QJsonObject{
        {"autoRestore", true},
        {"restoreOnLaunch", true},
        {"restoreDelay", 1.0},
        {"showStatusItem", true},
        {"excludedApplications", QJsonArray()},
        {"hotkeys", QJsonObject()},
    };
}
