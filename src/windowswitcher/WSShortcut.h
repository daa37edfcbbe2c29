#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// A {"key", "modifiers"} descriptor as its button and conflict messages show
// it (LYShortcutName): the modifier glyphs in the order ⌃ ⌥ ⇧ ⌘ "fn ", the
// key's name ("键 %ld" for a key without one), then the keys to press here;
// "录制快捷键" for none (not an object).
QString WSShortcut(const QJsonValue &descriptor);

// The descriptor's modifiers as Carbon masks; Function has none and is dropped.
quint32 WSCarbonModifiers(const QJsonObject &descriptor);
