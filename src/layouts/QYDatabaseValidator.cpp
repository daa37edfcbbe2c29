/*
 * Checks a whole layouts document before it is accepted, walking from the root through profiles,
 * with their displays, rules and legacy actions, to the settings and hotkeys. Each step returns
 * false on the first broken rule, with a numbered error and a message for the user, and the
 * callers pass that false upwards. The schema version is read first because the rule and action
 * checks depend on it. Sets of IDs already seen are handed down the walk to find duplicates, and
 * nothing in the document is changed.
 */
#include "layouts/QYDatabaseValidator.h"

#include "base/QLNumber.h"
#include "base/QYRegex.h"
#include "layouts/QYLayoutsDocument.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int maxProfiles = 1000;
constexpr int maxDisplays = 32;
constexpr int maxRules = 20000;
constexpr int maxLegacyActions = 1000;
constexpr double maxCoordinate = 1000000;

bool isText(const QJsonValue &value) {
    return value.isString();
}

bool isNonEmptyText(const QJsonValue &value) {
    return value.isString() && !value.toString().isEmpty();
}

// Flags are stored as Booleans or as numbers; any of them is accepted here.
bool isNumeric(const QJsonValue &value) {
    return value.isDouble() || value.isBool();
}

// The limit applies to both signs and includes the end values; sizes pass through here too, before
// their sign is checked.
bool isCoordinate(const QJsonValue &value) {
    return QLNumber(value) && std::fabs(value.toDouble()) <= maxCoordinate;
}

enum class Frame { Valid, BadNumber, NotPositive };

// All four numbers are checked before the sizes, so a missing or non-numeric width is reported as
// a bad number and not as a size that is not positive. Display and rule callers map the two
// failures to their own error codes.
Frame checkFrame(const QJsonObject &object) {
    for (const char *key : {"x", "y", "width", "height"}) {
        if (!isCoordinate(object.value(QLatin1String(key))))
            return Frame::BadNumber;
    }
    if (object.value("width").toDouble() <= 0 || object.value("height").toDouble() <= 0)
        return Frame::NotPositive;
    return Frame::Valid;
}

// Present keys must hold text; a JSON null is present and is not text.
bool textWherePresent(const QJsonObject &object, const char *key) {
    const auto it = object.constFind(QLatin1String(key));
    return it == object.constEnd() || isText(it.value());
}

// Like textWherePresent, an absent key passes but a JSON null does not.
bool numericWherePresent(const QJsonObject &object, const char *key) {
    const auto it = object.constFind(QLatin1String(key));
    return it == object.constEnd() || isNumeric(it.value());
}

} // namespace

bool QYDatabaseValidator::validate(const QJsonValue &document, LYError *error) {
    return QYDatabaseValidator(error).document(document);
}

bool QYDatabaseValidator::document(const QJsonValue &document) {
    if (!document.isObject())
        return QYFail(error_, 50, "配置根节点必须是对象。");
    const QJsonObject root = document.toObject();
    const QJsonValue version = root.value("schemaVersion");
    const double schema = version.toDouble();
    // The comparisons are exact, so 2.5 is refused and the cast below loses nothing.
    if (!QLNumber(version) || (schema != 1 && schema != 2 && schema != 3))
        return QYFail(error_, 51, "不支持的配置版本；需要 schemaVersion 1、2 或 3。");
    // Must be set before profiles() runs, since rule() and actions() read it.
    schema_ = static_cast<int>(schema);
    // An absent key yields an undefined value, which is neither array nor object, so this covers
    // missing as well as mistyped entries.
    if (!root.value("profiles").isArray() || !root.value("settings").isObject())
        return QYFail(error_, 52, "配置缺少有效的 profiles 或 settings。");
    if (!profiles(root.value("profiles").toArray()) || !settings(root.value("settings").toObject()))
        return false;
    if (!QYIsSerializable(root))
        return QYFail(error_, 74, "配置包含不能保存为 JSON 的内容。");
    return true;
}

bool QYDatabaseValidator::profiles(const QJsonArray &profiles) {
    if (profiles.size() > maxProfiles)
        return QYFail(error_, 53, "布局数量超过 1000。");
    // Lives for the whole document: a profile ID may not recur in any other profile.
    QSet<QString> profileIDs;
    for (const QJsonValue &entry : profiles) {
        if (!profile(entry, profileIDs))
            return false;
    }
    return true;
}

bool QYDatabaseValidator::profile(const QJsonValue &entry, QSet<QString> &profileIDs) {
    if (!entry.isObject())
        return QYFail(error_, 54, "布局条目必须是对象。");
    const QJsonObject profile = entry.toObject();
    for (const char *key : {"id", "name", "fingerprint"}) {
        if (!isNonEmptyText(profile.value(QLatin1String(key))))
            return QYFail(error_, 55, QStringLiteral("布局缺少 %1。").arg(QLatin1String(key)));
    }
    const QString id = profile.value("id").toString();
    if (profileIDs.contains(id))
        return QYFail(error_, 56, "布局 ID 重复。");
    profileIDs.insert(id);
    if (!profile.value("displays").isArray() || !profile.value("windows").isArray())
        return QYFail(error_, 57, "布局需要 displays 和 windows 数组。");
    const QJsonArray displayList = profile.value("displays").toArray();
    const QJsonArray ruleList = profile.value("windows").toArray();
    // At least one display is required, while an empty rule list is fine.
    if (displayList.isEmpty() || displayList.size() > maxDisplays || ruleList.size() > maxRules)
        return QYFail(error_, 58, "显示器或窗口数量无效。");
    // Evaluation stops at the first false, so a profile with several problems reports the
    // displays' first.
    return displays(displayList) && rules(ruleList) && actions(profile);
}

bool QYDatabaseValidator::displays(const QJsonArray &displays) {
    // Made anew for each profile, so two profiles may describe the same display, but one profile
    // may not list it twice.
    QSet<QString> displayIDs;
    for (const QJsonValue &entry : displays) {
        if (!display(entry, displayIDs))
            return false;
    }
    return true;
}

bool QYDatabaseValidator::display(const QJsonValue &entry, QSet<QString> &displayIDs) {
    // For a value that is not an object this gives an empty object, so the lookups are harmless
    // and the isObject test below can share one condition with the ID checks.
    const QJsonObject display = entry.toObject();
    const QJsonValue id = display.value("id");
    if (!entry.isObject() || !isNonEmptyText(id) || displayIDs.contains(id.toString()))
        return QYFail(error_, 59, "显示器 ID 缺失或重复。");
    displayIDs.insert(id.toString());
    if (!textWherePresent(display, "name"))
        return QYFail(error_, 59, "显示器名称必须是文本。");
    // Optional, but when present it must lie between -360 and 360 degrees, ends included.
    const auto rotation = display.constFind("rotation");
    if (rotation != display.constEnd() && !(QLNumber(*rotation) && std::fabs(rotation->toDouble()) <= 360))
        return QYFail(error_, 59, "显示器旋转角度无效。");
    if (!numericWherePresent(display, "mirror") || !numericWherePresent(display, "main"))
        return QYFail(error_, 59, "显示器状态必须是布尔值。");
    switch (checkFrame(display)) {
    case Frame::BadNumber:
        return QYFail(error_, 60, "显示器坐标或尺寸不是有效数值。");
    case Frame::NotPositive:
        return QYFail(error_, 61, "显示器尺寸必须为正数。");
    case Frame::Valid:
        return true;
    }
    return true;
}

bool QYDatabaseValidator::rules(const QJsonArray &rules) {
    // Both sets belong to one profile; the same rule ID or application may appear again in
    // another.
    QSet<QString> ruleIDs;
    QSet<QString> bundleIDs;
    for (const QJsonValue &entry : rules) {
        if (!rule(entry, ruleIDs, bundleIDs))
            return false;
    }
    return true;
}

bool QYDatabaseValidator::rule(const QJsonValue &entry, QSet<QString> &ruleIDs, QSet<QString> &bundleIDs) {
    const QJsonObject rule = entry.toObject();
    const QJsonValue id = rule.value("id");
    const QJsonValue bundleID = rule.value("bundleID");
    if (!entry.isObject() || !isNonEmptyText(id) || !isNonEmptyText(bundleID) ||
        ruleIDs.contains(id.toString()))
        return QYFail(error_, 62, "窗口缺少 ID 或应用标识，或窗口 ID 重复。");
    ruleIDs.insert(id.toString());
    const auto scope = rule.constFind("matchScope");
    // toString gives an empty string for a value that is not text, so a numeric or null scope
    // counts as present but unsupported and fails just below.
    const bool applicationScope =
        scope != rule.constEnd() && scope->toString() == QLatin1String("application");
    if (scope != rule.constEnd() && !applicationScope)
        return QYFail(error_, 77, "不支持的窗口规则范围。");
    // Schema 1 may omit the scope and hold several rules for one application. From schema 2 on the
    // scope is required and each application has at most one rule per profile, so a second rule
    // with the same bundleID fails even if its own ID is new.
    if (schema_ >= 2) {
        if (!applicationScope || bundleIDs.contains(bundleID.toString()))
            return QYFail(error_, 78, "每个应用必须只有一条通用布局规则。");
        bundleIDs.insert(bundleID.toString());
    }
    for (const char *key :
         {"appName", "title", "document", "role", "subrole", "identifier", "displayID", "pattern", "label"}) {
        if (!textWherePresent(rule, key))
            return QYFail(error_, 63, QStringLiteral("窗口字段 %1 必须是文本。").arg(QLatin1String(key)));
    }
    switch (checkFrame(rule)) {
    case Frame::BadNumber:
        return QYFail(error_, 64, "窗口坐标或尺寸无效。");
    case Frame::NotPositive:
        return QYFail(error_, 65, "窗口尺寸必须为正数。");
    case Frame::Valid:
        break;
    }
    if (!numericWherePresent(rule, "exclusive"))
        return QYFail(error_, 66, "exclusive 必须是布尔值。");
    // An absent pattern reads as empty and means there is nothing to compile. A pattern that is
    // given must compile now, so a broken expression is refused together with the document.
    const QString pattern = rule.value("pattern").toString();
    return pattern.isEmpty() || QYRegex::compile(pattern, error_).has_value();
}

bool QYDatabaseValidator::actions(const QJsonObject &profile) {
    const auto actions = profile.constFind("actions");
    if (actions == profile.constEnd())
        return true;
    // The mere presence of the key fails here, even with an empty array or null as its value.
    if (schema_ == 3)
        return QYFail(error_, 79, "新版布局不支持动作字段。");
    // Only the container and its size are checked; the entries of the older schemas are not looked
    // into.
    if (!actions->isArray() || actions->toArray().size() > maxLegacyActions)
        return QYFail(error_, 79, "旧版动作数据格式无效。");
    return true;
}

bool QYDatabaseValidator::settings(const QJsonObject &settings) {
    // These switches may be absent, and 0 or 1 passes as well as a Boolean.
    for (const char *key : {"autoRestore", "restoreOnLaunch", "showStatusItem"}) {
        if (!numericWherePresent(settings, key))
            return QYFail(error_, 70, "自动恢复设置必须是布尔值。");
    }
    const auto delay = settings.constFind("restoreDelay");
    if (delay != settings.constEnd() &&
        !(QLNumber(*delay) && delay->toDouble() >= 0 && delay->toDouble() <= 60))
        return QYFail(error_, 71, "恢复延迟必须介于 0 与 60 秒之间。");
    // An empty array passes, as does an empty string inside it; a single entry that is not text
    // refuses the document.
    const auto excluded = settings.constFind("excludedApplications");
    if (excluded != settings.constEnd()) {
        if (!excluded->isArray())
            return QYFail(error_, 72, "排除应用必须是数组。");
        const QJsonArray bundleIDs = excluded->toArray();
        if (!std::all_of(bundleIDs.begin(), bundleIDs.end(), isText))
            return QYFail(error_, 73, "排除应用标识必须为文本。");
    }
    const auto hotkeyList = settings.constFind("hotkeys");
    // Last of the settings checks, so its answer is the answer for the settings as a whole.
    return hotkeyList == settings.constEnd() || hotkeys(*hotkeyList);
}

bool QYDatabaseValidator::hotkeys(const QJsonValue &hotkeys) {
    if (!hotkeys.isObject())
        return QYFail(error_, 75, "快捷键配置必须是对象。");
    const QJsonObject descriptors = hotkeys.toObject();
    // Iterates over the values only, so the name a hotkey is stored under is not checked. An empty
    // object passes.
    for (const QJsonValue &descriptor : descriptors) {
        const QJsonValue keyCode = descriptor.toObject().value("keyCode");
        const QJsonValue modifiers = descriptor.toObject().value("modifiers");
        // The integer part of the key code counts: 127.9 names key 127.
        const bool keyValid =
            QLNumber(keyCode) && std::trunc(keyCode.toDouble()) >= 0 && std::trunc(keyCode.toDouble()) <= 127;
        // The upper bound is the largest unsigned 32-bit value. Unlike the key code, this number
        // is compared without dropping its fraction, so 4294967295.5 is too large.
        const bool modifiersValid =
            QLNumber(modifiers) && modifiers.toDouble() >= 0 && modifiers.toDouble() <= 4294967295.0;
        // A descriptor that is not an object gave undefined values above; testing it here lets all
        // three faults share one error.
        if (!descriptor.isObject() || !keyValid || !modifiersValid)
            return QYFail(error_, 76, "快捷键按键或修饰键格式无效。");
    }
    return true;
}
