#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// One application's full direct shortcut: its stored "key" with
// "shortcutModifiers", as a key code with Carbon modifiers. Any "keyCode"
// stored in the entry is ignored; the key decides.
struct LYDirectShortcutDescriptor {
    QString bundleID;
    QString key; // upper-cased, one of the 36 keys
    quint32 keyCode = 0;
    quint32 modifiers = 0; // Carbon masks
    QString signature;     // "<keyCode>:<modifiers>": equal signatures are the same combination

    bool operator==(const LYDirectShortcutDescriptor &) const = default;
};

// The descriptor of entry, or none with *reason (when given) saying why.
std::optional<LYDirectShortcutDescriptor> LYDirectDescriptor(const QJsonValue &entry, QString *reason);

// The entry's "name" when it is a non-empty string, set apart as a name from
// another program (QYIsolatedName), else "应用".
QString LYDirectAppName(const QJsonValue &entry);
