#pragma once

#include <QString>
#include <initializer_list>

// How modifiers and keys are named to the user. The simulated desktop is a
// Mac's, so texts show the Mac's glyphs and names; on this keyboard ⌘ Command
// is Ctrl, ⌃ Control is Super, ⌥ Option is Alt, and the Mac's Delete (key
// code 51, where this keyboard has Backspace) is Backspace. Every text that
// shows a modifier or a shortcut names it through here: the Mac's naming,
// then, in full-width parentheses, the keys to press here where they differ.
// Flags are event modifier flags; other bits are ignored.

// The Mac's glyphs in the order ⌃ ⌥ ⇧ ⌘, followed by keyText: "⌃⌥⇧⌘A"; shown
// only as the start of LYShortcutName.
QString LYShortcutTitle(quint64 flags, const QString &keyText = {});

// A shortcut as the user sees it: LYShortcutTitle (with "fn " after the glyphs
// for Function), then the keys to press here joined by "+" when any of them is
// named otherwise: "⌘W（Ctrl+W）", "⌃⌥（Super+Alt）", "Delete（Backspace）";
// "F5" and "⇧Tab" stay as they are.
QString LYShortcutName(quint64 flags, const QString &keyText = {});

// Modifiers by their glyphs and names, with the keys to press here where they
// differ: "⌃ Control（Super）", "⇧ Shift", "⌃⌥ Control + Option（Super + Alt）".
QString LYModifierTitle(quint64 flags);

// Each set of flags by its LYModifierTitle, as alternatives in the order
// given: "⌘ Command（Ctrl）、⌃ Control（Super）或 ⌥ Option（Alt）".
QString LYModifierAlternatives(std::initializer_list<quint64> choices);

// Modifiers by their glyphs and the keys to press here, where a title does
// not fit: "⌃ Super", "⇧ Shift".
QString LYModifierKeyTitle(quint64 flags);
