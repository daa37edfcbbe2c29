#pragma once

#include <QString>

// A modifier combination as symbols, always in the order ⌃ ⌥ ⇧ ⌘, followed by
// keyText. Flags are event modifier flags; other bits are ignored.
QString LYShortcutTitle(quint64 flags, const QString &keyText = {});
