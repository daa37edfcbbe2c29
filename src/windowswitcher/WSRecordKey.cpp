/*
 * Turns one key press into an edited copy of the settings or a reason not to make one. Esc and
 * Delete are settled first; any other key becomes a candidate record that WSKey must accept before
 * the path decides whether recordBinding or recordTrigger checks it for clashes. The settings
 * passed in stay as they are, so a Save or Clear result takes effect only when the caller stores
 * its copy.
 */
#include "windowswitcher/WSRecordKey.h"

#include "platform/VirtualKeys.h"
#include "windowswitcher/WSDocument.h"
#include "windowswitcher/WSKeys.h"
#include "windowswitcher/WSShortcut.h"

namespace {

const QString BindingPrefix = QStringLiteral("bindings.");

WSRecording refuse(const QString &text) {
    return {WSRecording::Refuse, text, {}};
}

WSRecording recordBinding(QJsonObject settings, const QString &action, const QJsonObject &candidate,
                          quint16 keyCode, quint64 flags) {
    QJsonObject bindings = settings.value("bindings").toObject();
    // The action being recorded is skipped, so pressing its present key again saves instead of
    // clashing with itself. With reverse false, another binding's key plus Shift is no clash.
    for (auto it = bindings.begin(); it != bindings.end(); ++it)
        if (it.key() != action && WSMatching(it.value().toObject(), keyCode, flags, false))
            return refuse(QStringLiteral("此按键已用于另一个窗口操作。"));
    bindings[action] = candidate;
    settings["bindings"] = bindings;
    return {WSRecording::Save, {}, settings};
}

WSRecording recordTrigger(QJsonObject settings, const QString &scope, const QJsonObject &candidate,
                          quint16 keyCode,
                          const std::function<std::optional<QString>(quint32, quint32)> &conflict) {
    const QString other = scope == QLatin1String("all") ? QStringLiteral("current") : QStringLiteral("all");
    if (WSTriggerOverlap(candidate, settings.value(other).toObject()))
        return refuse(QStringLiteral("两种窗口切换不能使用相同快捷键。"));
    // The callback may be empty, and a null or empty name counts as no conflict.
    if (conflict)
        if (const std::optional<QString> user = conflict(keyCode, WSCarbonModifiers(candidate));
            user && !user->isEmpty())
            return refuse(QStringLiteral("该快捷键已用于：") + *user);
    // The stored trigger is edited, not replaced by the candidate, so its other members, such as
    // "screen", survive.
    QJsonObject trigger = settings.value(scope).toObject();
    trigger["key"] = candidate.value("key");
    trigger["modifiers"] = candidate.value("modifiers");
    settings[scope] = trigger;
    return {WSRecording::Save, {}, settings};
}

} // namespace

WSRecording WSRecordKey(const QJsonObject &settings, const QString &path, quint16 keyCode, quint64 flags,
                        const std::function<std::optional<QString>(quint32, quint32)> &conflict) {
    const bool binding = path.startsWith(BindingPrefix);
    const QString action = binding ? path.mid(BindingPrefix.size()) : QString();
    if (keyCode == LYKeyEscape)
        return {};
    if (keyCode == LYKeyDelete) {
        if (!binding)
            return {};
        QJsonObject cleared = settings;
        QJsonObject bindings = cleared.value("bindings").toObject();
        bindings.remove(action);
        cleared["bindings"] = bindings;
        return {WSRecording::Clear, {}, cleared};
    }
    // Bits outside the mask, such as Caps Lock, must not reach the stored record: 0x110000 becomes
    // 0x100000.
    const quint64 modifiers = flags & WSModifierMask;
    const QJsonObject candidate{{"key", int(keyCode)}, {"modifiers", qint64(modifiers)}};
    if (!WSKey(candidate, !binding))
        return {WSRecording::Beep, {}, {}};
    return binding ? recordBinding(settings, action, candidate, keyCode, modifiers)
                   : recordTrigger(settings, path, candidate, keyCode, conflict);
}
