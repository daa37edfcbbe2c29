/*
 * Decides what a key press means to the switcher: whether it fits a trigger, which way it steps,
 * whether the trigger is still held, and what it does inside the panel. These are pure functions
 * over JSON records and event flags and keep no state between calls. Records are read without
 * validation, so a missing key reads as key 0 and missing modifiers as none. In the panel the
 * order of the tests is the priority: fixed keys, then the user's bindings, then navigation.
 */
#include "windowswitcher/WSKeys.h"

#include "platform/HotKeys.h"
#include "platform/InputEvent.h"
#include "platform/VirtualKeys.h"

namespace {

WSPanelKey panelKey(WSPanelKey::Kind kind, int delta = 0) {
    return {kind, delta, QString()};
}

quint64 modifiersOf(const QJsonObject &record) {
    return quint64(record.value("modifiers").toDouble());
}

bool isKey(const QJsonObject &record, quint16 keyCode) {
    return record.value("key").toDouble() == keyCode;
}

// Bindings are not consulted in this phase, so a key such as Command-W is swallowed and no action
// runs. Up and Down step by one window here, whereas the open panel moves by rows.
WSPanelKey whileOpening(quint16 keyCode, quint64 flags) {
    switch (keyCode) {
    case LYKeyReturn:
    case LYKeyKeypadEnter:
        return panelKey(WSPanelKey::Commit);
    case LYKeyEscape:
        return panelKey(WSPanelKey::Cancel);
    case LYKeyTab:
        return panelKey(WSPanelKey::Step, (flags & LYEventFlagShift) ? -1 : 1);
    case LYKeyRightArrow:
    case LYKeyDownArrow:
        return panelKey(WSPanelKey::Step, 1);
    case LYKeyLeftArrow:
    case LYKeyUpArrow:
        return panelKey(WSPanelKey::Step, -1);
    default:
        return panelKey(WSPanelKey::Swallow);
    }
}

std::optional<QString> bindingFor(const QJsonObject &bindings, quint16 keyCode, quint64 flags) {
    // QJsonObject iterates in the order of its keys, so if two bindings fitted, the alphabetically
    // first action would win.
    for (auto it = bindings.begin(); it != bindings.end(); ++it)
        if (WSMatching(it.value().toObject(), keyCode, flags, false))
            return it.key();
    return std::nullopt;
}

} // namespace

WSTriggerKey WSTriggerKeyOf(const QJsonObject &record) {
    return {record.value("key").toDouble(), modifiersOf(record)};
}

bool WSMatching(const QJsonObject &record, quint16 keyCode, quint64 flags, bool reverse) {
    return WSMatching(WSTriggerKeyOf(record), keyCode, flags, reverse);
}

bool WSMatching(const WSTriggerKey &trigger, quint16 keyCode, quint64 flags, bool reverse) {
    // The flags are compared whole, with no masking here, so one extra bit prevents a match. With
    // reverse set, a Command trigger, 0x100000, also accepts 0x120000.
    return trigger.key == keyCode &&
           (trigger.modifiers == flags || (reverse && flags == (trigger.modifiers | LYEventFlagShift)));
}

int WSTriggerStep(const QJsonObject &trigger, quint64 flags) {
    if (!(flags & LYEventFlagShift))
        return 1;
    // If Shift belongs to the trigger itself, holding it says nothing about direction, so the step
    // stays forward.
    return (modifiersOf(trigger) & LYEventFlagShift) ? 1 : -1;
}

bool WSTriggerHeld(const QJsonObject &trigger, quint64 flags) {
    // Shift is dropped so that letting it go after a backward step does not count as releasing the
    // trigger. Additional modifiers do no harm: Command is still held in Command-Option. A trigger
    // that requires nothing else always counts as held.
    const quint64 required = modifiersOf(trigger) & WSModifierMask & ~LYEventFlagShift;
    return (flags & required) == required;
}

std::optional<QString> WSTriggerConflict(const QJsonObject &settings, quint32 keyCode,
                                         quint32 carbonModifiers) {
    if (!settings.value("enabled").toBool())
        return std::nullopt;
    const std::pair<const char *, QString> scopes[] = {{"all", QStringLiteral("全部窗口切换")},
                                                       {"current", QStringLiteral("当前应用窗口切换")}};
    for (const auto &[scope, text] : scopes) {
        const QJsonObject trigger = settings.value(scope).toObject();
        if (!isKey(trigger, quint16(keyCode)))
            continue;
        // The caller gives Carbon modifiers, whose bits differ from event flags, so the trigger is
        // converted before comparing.
        const quint32 mask = LYCarbonModifiersForEventFlags(modifiersOf(trigger));
        // The Shift form is taken too, as it is the reverse direction: a Command trigger, 0x100,
        // conflicts with both 0x100 and 0x300.
        if (mask == carbonModifiers || (mask | LYCarbonShiftKey) == carbonModifiers)
            return text;
    }
    return std::nullopt;
}

WSPanelKey WSKeyInPanel(bool opening, quint16 keyCode, quint64 flags, const QJsonObject &bindings) {
    if (opening)
        return whileOpening(keyCode, flags);
    // Only a plain Tab or Shift-Tab steps here. Tab with Command, for example, goes on to the
    // bindings and is ignored if none fits.
    if (keyCode == LYKeyTab && (flags & WSModifierMask) == 0)
        return panelKey(WSPanelKey::Step, 1);
    if (keyCode == LYKeyTab && (flags & WSModifierMask) == LYEventFlagShift)
        return panelKey(WSPanelKey::Step, -1);
    // Return, Enter and Escape are tested before the bindings and whatever the modifiers, so no
    // binding can take away committing or cancelling.
    if (keyCode == LYKeyReturn || keyCode == LYKeyKeypadEnter)
        return panelKey(WSPanelKey::Commit);
    if (keyCode == LYKeyEscape)
        return panelKey(WSPanelKey::Cancel);
    // Comes before the navigation keys, so a binding on an arrow or page key replaces its movement
    // for that exact combination.
    if (const std::optional<QString> action = bindingFor(bindings, keyCode, flags))
        return {WSPanelKey::Execute, 0, *action};
    switch (keyCode) {
    case LYKeyPageDown:
        return panelKey(WSPanelKey::Page, 1);
    case LYKeyPageUp:
        return panelKey(WSPanelKey::Page, -1);
    case LYKeyLeftArrow:
        return panelKey(WSPanelKey::Step, -1);
    case LYKeyRightArrow:
        return panelKey(WSPanelKey::Step, 1);
    case LYKeyUpArrow:
        return panelKey(WSPanelKey::StepRows, -1);
    case LYKeyDownArrow:
        return panelKey(WSPanelKey::StepRows, 1);
    default:
        return panelKey(WSPanelKey::Ignore);
    }
}
