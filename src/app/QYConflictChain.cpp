/*
 * Finds out whether a key combination is already taken and returns the text that says so, or
 * nullopt when nothing claims it. Each public question goes through other features in its own
 * order and stops at the first answer. Feature controllers answer for themselves through ask,
 * while the layout hot keys are compared here with the settings JSON, fetched anew per question. A
 * controller or settings callback that is not set counts as no conflict.
 */
#include "app/QYConflictChain.h"

#include "base/QLNumber.h"

#include <limits>

namespace {

// An unsigned 32-bit read: numeric, in range, then truncated.
std::optional<quint32> unsigned32(const QJsonValue &value) {
    // The range is checked before the cast because converting an out-of-range double is undefined.
    // A rejected value becomes nullopt, which equals no key code, so a malformed entry never
    // matches; 4294967295.5 still passes and becomes 4294967295.
    if (!QLNumber(value))
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number >= double(std::numeric_limits<quint32>::max()) + 1)
        return std::nullopt;
    return quint32(number);
}

QString actionDisplayName(const QString &action) {
    if (action == QLatin1String("restoreAll"))
        return QStringLiteral("恢复全部窗口");
    if (action == QLatin1String("storeAll"))
        return QStringLiteral("保存全部应用布局");
    if (action == QLatin1String("menu"))
        return QStringLiteral("显示菜单");
    // An action without a display name is shown by its raw key.
    return action;
}

} // namespace

QYConflictChain::Answer QYConflictChain::ask(LYFeatureController *feature, quint32 keyCode,
                                             quint32 modifiers) {
    if (!feature)
        return std::nullopt;
    return feature->conflictForKeyCode(keyCode, modifiers);
}

QYConflictChain::Answer QYConflictChain::forQuickLayout(quint32 keyCode, quint32 modifiers) const {
    if (Answer answer = ask(features_.appSwitcher, keyCode, modifiers))
        return answer;
    if (Answer answer = ask(features_.windowSwitcher, keyCode, modifiers))
        return answer;
    // Goes straight to the hot keys: layoutShortcutConflict would ask the quick layout first, and
    // it would report its own binding to its own editor.
    return legacyLayoutShortcutConflict(keyCode, modifiers);
}

QYConflictChain::Answer QYConflictChain::forGeneralSettings(quint32 keyCode, quint32 modifiers) const {
    if (Answer answer = ask(features_.appSwitcher, keyCode, modifiers))
        return answer;
    if (Answer answer = ask(features_.windowSwitcher, keyCode, modifiers))
        return answer;
    // The "hotkeys" map is not searched on this path, since its entries are the ones the general
    // settings edit, as the message below tells the user.
    return ask(features_.quickLayout, keyCode, modifiers);
}

QYConflictChain::Answer QYConflictChain::forAppSwitcher(quint32 keyCode, quint32 modifiers) const {
    if (Answer answer = layoutShortcutConflict(keyCode, modifiers))
        return answer;
    return ask(features_.windowSwitcher, keyCode, modifiers);
}

QYConflictChain::Answer QYConflictChain::forWindowSwitcher(quint32 keyCode, quint32 modifiers) const {
    if (Answer answer = ask(features_.appSwitcher, keyCode, modifiers))
        return answer;
    return layoutShortcutConflict(keyCode, modifiers);
}

QYConflictChain::Answer QYConflictChain::layoutShortcutConflict(quint32 keyCode, quint32 modifiers) const {
    if (Answer answer = ask(features_.quickLayout, keyCode, modifiers))
        return answer;
    return legacyLayoutShortcutConflict(keyCode, modifiers);
}

QYConflictChain::Answer QYConflictChain::legacyLayoutShortcutConflict(quint32 keyCode,
                                                                      quint32 modifiers) const {
    if (!settings_)
        return std::nullopt;
    // QJsonObject walks its keys sorted, which settles which action is named
    // when two entries hold the same combination.
    const QJsonObject hotkeys = settings_().value(QLatin1String("hotkeys")).toObject();
    // If "menu" and "restoreAll" hold the same combination, "menu" sorts first and is the one
    // named. An entry that is not an object reads as an empty one and is passed over.
    for (auto entry = hotkeys.constBegin(); entry != hotkeys.constEnd(); ++entry) {
        const QJsonObject descriptor = entry.value().toObject();
        if (unsigned32(descriptor.value(QLatin1String("keyCode"))) == keyCode &&
            unsigned32(descriptor.value(QLatin1String("modifiers"))) == modifiers)
            return QStringLiteral("此组合已分配给“%1”。请先在“通用设置 → 全局快捷键”中修改。")
                .arg(actionDisplayName(entry.key()));
    }
    return std::nullopt;
}
