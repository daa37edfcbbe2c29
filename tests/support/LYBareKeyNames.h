#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What a person reads on root and every widget inside it: label and button
// texts, pop-up items, tool tips and accessible names.
QStringList LYShownTexts(const QWidget *root);

// The Mac-only key names in texts that do not say which key to press on this
// keyboard: a ⌃, ⌥ or ⌘ glyph, the word Command, Control or Option, or the
// key Delete, without the Linux key after it (in the full-width parentheses
// of a name, or as the key a check box names: "⌃ Super"). Each as the text it
// stands in.
QStringList LYBareMacKeyNames(const QStringList &texts);
