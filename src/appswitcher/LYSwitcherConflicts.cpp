/*
 * Finds clashes between the app switcher's hot keys and others, in both directions.
 * LYSwitcherKeyConflict checks one given combination against the settings, while
 * LYSwitcherConfigurationConflict walks through a whole configuration and stops at the first
 * clash. Stored keys and modifier flags are first converted to key codes and Carbon masks, the
 * form in which the comparisons are made.
 */
#include "appswitcher/LYSwitcherConflicts.h"

#include "appswitcher/LYCombination.h"
#include "appswitcher/LYDirectShortcuts.h"
#include "base/QLNumber.h"
#include "base/QYIsolatedName.h"
#include "input/LYCarbonKeys.h"
#include "input/LYPhysicalKeys.h"
#include "platform/HotKeys.h"

#include <QJsonArray>

namespace {

// The inner text for one stored full shortcut, if it may not be used.
std::optional<QString> shortcutProblem(quint32 keyCode, quint32 modifiers, quint32 combinationMask,
                                       const LYShortcutConflict &shortcutConflict) {
    // The reserved commands and the app bar's own modifiers are checked first; the callback is
    // asked last.
    if (const auto reserved = LYReservedCommandForKeyCode(keyCode, modifiers))
        return QStringLiteral("%1 是保留操作。请选择其他按键或增加修饰键。").arg(*reserved);
    // Only the modifiers are compared, so the app bar's mask is refused here with whatever key it
    // is paired.
    if (modifiers == combinationMask)
        return QStringLiteral("完整快捷键与应用条唤出组合重复。请选择不同的修饰键，或改为“仅应用条”。");
    // Calling an empty std::function would throw, hence the test.
    if (shortcutConflict)
        return shortcutConflict(keyCode, modifiers);
    return std::nullopt;
}

// Modifier flags of a stored entry that can be converted without undefined
// behaviour; anything else is left to the document's validation.
std::optional<quint64> storedFlags(const QJsonValue &value) {
    // The upper bound is 2^64, the first double that no longer fits in quint64.
    if (!QLNumber(value) || value.toDouble() < 0 || value.toDouble() >= 18446744073709551616.0)
        return std::nullopt;
    return quint64(value.toDouble());
}

} // namespace

std::optional<QString> LYSwitcherKeyConflict(quint32 keyCode, quint32 modifiers,
                                             const QJsonObject &settings) {
    // The range check guards the narrowing: 0x1000C would otherwise be cut to 0x000C and be taken
    // for a different key.
    if (keyCode <= 0xFFFF && LYPhysicalKeys().contains(quint16(keyCode)) &&
        modifiers == LYCombinationCarbonMask(settings.value("combination")))
        return QStringLiteral("此组合用于唤出应用条，不能同时分配给窗口或菜单操作。请使用不同的修饰键组合。");
    return LYDirectShortcuts::conflictForKeyCode(keyCode, modifiers,
                                                 settings.value("applications").toArray());
}

std::optional<QString> LYSwitcherConfigurationConflict(const QJsonObject &configuration,
                                                       const LYShortcutConflict &shortcutConflict) {
    const quint32 mask = LYCombinationCarbonMask(configuration.value("combination"));
    for (const QJsonValue &element : configuration.value("applications").toArray()) {
        const QJsonObject entry = element.toObject();
        // Without this member the entry has no full shortcut to check.
        if (!entry.contains("shortcutModifiers"))
            continue;
        const auto keyCode = LYKeyCodeForKey(entry.value("key").toString());
        const auto flags = storedFlags(entry.value("shortcutModifiers"));
        if (!keyCode || !flags)
            continue;
        // The document stores event flags, whereas the mask and the callback use Carbon modifiers.
        const quint32 modifiers = LYCarbonModifiersForEventFlags(*flags);
        if (const auto problem = shortcutProblem(*keyCode, modifiers, mask, shortcutConflict))
            return QStringLiteral("“%1”的快捷键未修改：%2")
                .arg(QYIsolatedName(entry.value("name").toString()), *problem);
    }
    if (!shortcutConflict)
        return std::nullopt;
    // The combination claims a hot key with each key in the order, so each pair is asked about.
    // The dereference relies on every name in LYKeyOrder having a key code.
    for (const QString &key : LYKeyOrder())
        if (const auto answer = shortcutConflict(*LYKeyCodeForName(key), mask))
            return QStringLiteral("应用条触发组合与窗口快捷键重复：") + *answer;
    return std::nullopt;
}
