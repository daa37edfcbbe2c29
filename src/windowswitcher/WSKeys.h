#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// How the window switcher reads keys against its settings. Flags are event
// modifier flags masked with WSModifierMask; a trigger's Shift form is its
// reverse direction, and Shift is never a modifier that must stay held.

// Shift, Control, Option, Command and Function.
inline constexpr quint64 WSModifierMask = 0x9E0000;

// A {"key", "modifiers"} record read once, for matching many keys against it
// (a record without a key reads as key code 0, as the document always has).
struct WSTriggerKey {
    double key = 0;
    quint64 modifiers = 0;
};
WSTriggerKey WSTriggerKeyOf(const QJsonObject &record);

// Whether a {"key", "modifiers"} record matches: same key, and the same
// modifiers or (reverse allowed) its modifiers with Shift added.
bool WSMatching(const QJsonObject &record, quint16 keyCode, quint64 flags, bool reverse);
bool WSMatching(const WSTriggerKey &trigger, quint16 keyCode, quint64 flags, bool reverse);
// The step of a matched trigger press: +1, or -1 when the press adds Shift
// to a trigger that has none.
int WSTriggerStep(const QJsonObject &trigger, quint64 flags);
// Whether every modifier of the trigger other than Shift is held in flags.
bool WSTriggerHeld(const QJsonObject &trigger, quint64 flags);
// The text naming the trigger of "all" or "current" that the combination
// (Carbon masks, or those with Shift added) is, while enabled; else none.
std::optional<QString> WSTriggerConflict(const QJsonObject &settings, quint32 keyCode,
                                         quint32 carbonModifiers);

// What a key does inside the switcher: while opening (no panel yet) it only
// steps, commits or cancels, and every key is taken; on the panel it steps,
// pages, runs a binding's action, commits or cancels.
struct WSPanelKey {
    enum Kind { Ignore, Swallow, Commit, Cancel, Step, StepRows, Page, Execute };
    Kind kind = Ignore;
    int delta = 0;  // Step: cards; StepRows: rows; Page: pages
    QString action; // Execute: the binding's action word
    bool operator==(const WSPanelKey &) const = default;
};
WSPanelKey WSKeyInPanel(bool opening, quint16 keyCode, quint64 flags, const QJsonObject &bindings);
