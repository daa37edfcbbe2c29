#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

// The app switcher's part in keeping every hot key of the program unique. Key
// codes are virtual key codes; modifiers are Carbon masks. A text names the
// owner and is shown to the user unchanged; none means free.

// Asks the other features whether a combination is theirs.
using LYShortcutConflict = std::function<std::optional<QString>(quint32 keyCode, quint32 modifiers)>;

// Whether keyCode with modifiers belongs to the app bar (its combination with
// one of the 36 keys) or to a stored direct shortcut of settings, in every
// mode and whether or not the switcher runs.
std::optional<QString> LYSwitcherKeyConflict(quint32 keyCode, quint32 modifiers, const QJsonObject &settings);

// Whether configuration (an edited settings document) may be committed: none
// of its direct shortcuts is a reserved command, the app-bar combination or
// another feature's shortcut, and its combination collides with no other
// feature. An absent shortcutConflict skips the questions to other features.
std::optional<QString> LYSwitcherConfigurationConflict(const QJsonObject &configuration,
                                                       const LYShortcutConflict &shortcutConflict);
