#pragma once

#include "base/LYDataFileNames.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The window switcher's settings document "window-switcher.json": its
// defaults and its validation. Readers of the settings in force rely on
// WSValid having passed, so they never meet a wrong type or a value out of
// bounds. Unknown keys are allowed and kept.

// The document has no limit of its own; this one is far beyond 200 rules.
constexpr qint64 LYWindowSwitcherReadLimit = 1048576;

// Disabled; ⌘Tab for all windows on the current Space, ⌘` for the frontmost
// application's; bindings ⌘W close, ⌘M minimize, ⌘Q quitApp; the default
// mouse map.
QJsonObject WSDefaultSettings();

// A number, not a Boolean, finite, without a fraction, within lo..hi.
bool WSInt(const QJsonValue &value, double lo, double hi);

// A {"key", "modifiers"} descriptor: key 0..127, modifiers only Shift,
// Control, Option, Command and Function; a trigger must hold one of Command,
// Option, Control or Function (Shift alone is its reverse direction).
bool WSKey(const QJsonValue &value, bool trigger);

// Same key, and the same modifiers or the same but for Shift: a trigger's
// Shift form is its reverse direction, so the two cannot be told apart.
bool WSTriggerOverlap(const QJsonObject &a, const QJsonObject &b);

// Whether value is a valid settings document, checked in a fixed order.
bool WSValid(const QJsonValue &value);
