#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The 36 app-bar keys. A key press is recognised by its ANSI virtual key code,
// never by the typed character, so the keyboard layout and an active input
// method make no difference.

// Key code -> one-character upper-case key name, for the 36 keys only.
const QMap<quint16, QString> &LYPhysicalKeys();

// The order in which keys are handed out: the digit row, then the three
// letter rows.
const QStringList &LYKeyOrder();

// The code of one of the 36 key names, compared exactly.
std::optional<quint16> LYKeyCodeForName(const QString &name);

// The same for a key as the user typed it: upper-cased first, so "a" is A.
std::optional<quint32> LYKeyCodeForKey(const QString &key);
