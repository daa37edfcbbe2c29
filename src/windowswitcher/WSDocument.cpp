/*
 * Builds the default settings document and decides whether a JSON value is acceptable as one.
 * Validation goes from the outside in: plain fields first, then the two triggers, then the rule
 * that the triggers must not overlap, and last the bindings, mouse map, tint and exclusions. The
 * first failure rejects the whole document, and nothing is repaired or filled in. The number and
 * key checks are shared by these steps, and they test a range before a double is converted to an
 * integer.
 */
#include "windowswitcher/WSDocument.h"

#include "base/QLNumber.h"
#include "base/QYRegex.h"
#include "platform/InputEvent.h"
#include "preview/PreviewActionName.h"
#include "preview/PreviewMouseMap.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr quint64 allowedModifiers = LYEventFlagShift | LYEventFlagControl | LYEventFlagOption |
                                     LYEventFlagCommand | LYEventFlagFunction; // 0x9E0000
// Shift is left out because it marks the reverse direction; a trigger needs some other modifier
// that can be held.
constexpr quint64 triggerModifiers = allowedModifiers & ~LYEventFlagShift;

constexpr int maximumExclusions = 200;

QJsonObject descriptor(int key, quint64 modifiers) {
    // JSON numbers are doubles, and a mask as small as 0x9E0000 is represented exactly.
    return {{"key", key}, {"modifiers", double(modifiers)}};
}

QJsonObject trigger(int key, bool currentSpace, int screen) {
    QJsonObject trigger = descriptor(key, LYEventFlagCommand);
    trigger["currentSpace"] = currentSpace;
    trigger["live"] = false;
    trigger["screen"] = screen;
    trigger["sticky"] = false;
    return trigger;
}

// Meant for descriptors that passed WSKey; anything else reads as no
// modifiers rather than converting an out-of-range double.
quint64 modifiersOf(const QJsonObject &descriptor) {
    const QJsonValue modifiers = descriptor.value("modifiers");
    return WSInt(modifiers, 0, double(allowedModifiers)) ? quint64(modifiers.toDouble()) : 0;
}

bool allBooleans(const QJsonObject &object, std::initializer_list<const char *> keys) {
    for (const char *key : keys)
        if (!object.value(key).isBool())
            return false;
    return true;
}

bool validTrigger(const QJsonValue &value) {
    // A value that is not an object becomes an empty object here, and WSKey then rejects the
    // original value.
    const QJsonObject trigger = value.toObject();
    return WSKey(value, true) && WSInt(trigger.value("screen"), 0, 2) &&
           allBooleans(trigger, {"sticky", "live", "currentSpace"});
}

bool validBindings(const QJsonValue &value) {
    if (!value.isObject())
        return false;
    const QJsonObject bindings = value.toObject();
    // Holds the key and modifier pairs met so far. Two actions on one pair would make the choice
    // between them ambiguous, so the second one fails the document. Key 13 with Command and key 13
    // with Command and Shift are different pairs.
    QSet<QPair<qint64, quint64>> seen;
    for (auto it = bindings.begin(); it != bindings.end(); ++it) {
        // An unknown action name fails the document, unlike an unknown key at the top level, which
        // is not looked at.
        if (!PreviewActionNames().contains(it.key()) || !WSKey(it.value(), false))
            return false;
        const QJsonObject binding = it.value().toObject();
        const QPair<qint64, quint64> combination{qint64(binding.value("key").toDouble()),
                                                 modifiersOf(binding)};
        if (seen.contains(combination))
            return false;
        seen.insert(combination);
    }
    return true;
}

// A Boolean counts as a number here (true 1, false 0).
bool validTint(const QJsonValue &value) {
    if (!value.isArray())
        return false;
    const QJsonArray tint = value.toArray();
    // An empty array is accepted as well as four components; one to three, or more than four, are
    // refused.
    if (tint.size() != 0 && tint.size() != 4)
        return false;
    for (const QJsonValue &component : tint) {
        const bool number = component.isBool() || QLNumber(component);
        const double amount = component.isBool() ? double(component.toBool()) : component.toDouble();
        if (!number || amount < 0 || amount > 1)
            return false;
    }
    return true;
}

bool validRule(const QJsonValue &value) {
    if (!value.isObject())
        return false;
    const QJsonObject rule = value.toObject();
    const QJsonValue bundleID = rule.value("bundleID");
    const QJsonValue title = rule.value("title");
    if (!bundleID.isString() || bundleID.toString().isEmpty() || !title.isString() ||
        !WSInt(rule.value("match"), 0, 2))
        return false;
    // The title is a pattern only when match is 2, so other rules need no compiling: "[" is fine
    // as plain text. An empty title covers all windows of the application and is never compiled
    // either.
    if (rule.value("match").toDouble() != 2 || title.toString().isEmpty())
        return true;
    // The compiled pattern is thrown away; this only proves that the title compiles with the same
    // options WSExclusions uses later.
    return QYRegex::compile(title.toString(), nullptr, Qt::CaseInsensitive).has_value();
}

bool validExclusions(const QJsonValue &value) {
    if (!value.isArray())
        return false;
    const QJsonArray rules = value.toArray();
    // The count is tested first, so an oversized list is refused before any of its patterns is
    // compiled.
    return rules.size() <= maximumExclusions && std::all_of(rules.begin(), rules.end(), validRule);
}

} // namespace

QJsonObject WSDefaultSettings() {
    // The two triggers use different keys, 48 and 50, which keeps them clear of the overlap rule.
    // Each of the three bindings has its own key as well, so no pair repeats.
    return QJsonObject{
        {"schemaVersion", 1},
        {"enabled", false},
        {"keepSize", false},
        {"moveCursor", false},
        {"dark", false},
        {"height", 120},
        {"controls", 2},
        {"glass", 12},
        {"tint", QJsonArray()},
        {"gesture", 0},
        {"swipeFingers", 2},
        {"exclusions", QJsonArray()},
        {"all", trigger(48, true, 0)},      // ⌘Tab
        {"current", trigger(50, false, 1)}, // ⌘ and the key left of 1
        {"bindings", QJsonObject{{"close", descriptor(13, LYEventFlagCommand)},
                                 {"minimize", descriptor(46, LYEventFlagCommand)},
                                 {"quitApp", descriptor(12, LYEventFlagCommand)}}},
        {"mouse", PreviewMouseMapDefaults()},
    };
}

bool WSInt(const QJsonValue &value, double lo, double hi) {
    if (!QLNumber(value))
        return false;
    const double number = value.toDouble();
    // With bounds 0 and 2, 2.0 passes while 1.5 fails the trunc test and 3 fails the upper bound.
    // Both bounds are included.
    return number == std::trunc(number) && number >= lo && number <= hi;
}

bool WSKey(const QJsonValue &value, bool trigger) {
    if (!value.isObject())
        return false;
    const QJsonObject descriptor = value.toObject();
    // Must come before modifiersOf, which turns a value out of range into 0 and would make it look
    // like a key without modifiers.
    if (!WSInt(descriptor.value("key"), 0, 127) ||
        !WSInt(descriptor.value("modifiers"), 0, double(allowedModifiers)))
        return false;
    const quint64 modifiers = modifiersOf(descriptor);
    // The range alone is not enough, since it lets through bits between the allowed ones: 1 lies
    // within 0..0x9E0000 but is no allowed modifier. Shift alone, 0x20000, passes for a binding
    // and fails for a trigger.
    return (modifiers & ~allowedModifiers) == 0 && (!trigger || (modifiers & triggerModifiers) != 0);
}

bool WSTriggerOverlap(const QJsonObject &a, const QJsonObject &b) {
    if (a.value("key") != b.value("key"))
        return false;
    const quint64 ma = modifiersOf(a);
    const quint64 mb = modifiersOf(b);
    // Command is 0x100000 and Command-Shift 0x120000, so on one key they overlap in whichever
    // order they are given. Command and Command-Option do not, as they differ by more than Shift.
    return ma == mb || ma == (mb | LYEventFlagShift) || mb == (ma | LYEventFlagShift);
}

bool WSValid(const QJsonValue &value) {
    if (!value.isObject())
        return false;
    const QJsonObject document = value.toObject();
    // The version is tested before the other fields, so a document of another version is refused
    // whatever else it holds.
    if (!QLNumber(document.value("schemaVersion")) || document.value("schemaVersion").toDouble() != 1)
        return false;
    if (!allBooleans(document, {"enabled", "keepSize", "moveCursor", "dark"}))
        return false;
    if (!WSInt(document.value("height"), 80, 300) || !WSInt(document.value("controls"), 0, 2) ||
        !WSInt(document.value("glass"), 0, 20) || !WSInt(document.value("gesture"), 0, 4) ||
        !WSInt(document.value("swipeFingers"), 2, 3))
        return false;
    if (!validTrigger(document.value("all")) || !validTrigger(document.value("current")))
        return false;
    // Both triggers have passed validTrigger by now, so their keys are whole numbers and their
    // modifiers are read as stored.
    if (WSTriggerOverlap(document.value("all").toObject(), document.value("current").toObject()))
        return false;
    return validBindings(document.value("bindings")) && LYIsPreviewMouseMap(document.value("mouse")) &&
           validTint(document.value("tint")) && validExclusions(document.value("exclusions"));
}
