/*
 * Turns modifier flags and key texts into the wording shown to the user. One table drives it all:
 * walking its rows in order and testing each flag gives both the glyph string and the name lists,
 * so the two cannot disagree on order. The public functions combine these pieces and add a part in
 * parentheses when the two namings differ.
 */
#include "input/LYKeyNames.h"

#include "platform/InputEvent.h"

#include <QStringList>
#include <array>

namespace {

struct Modifier {
    quint64 flag;
    const char *glyph;
    const char *mac;
    const char *here;
};

// In the order the glyphs are written.
constexpr std::array<Modifier, 4> kModifiers{{
    {LYEventFlagControl, "⌃", "Control", "Super"},
    {LYEventFlagOption, "⌥", "Option", "Alt"},
    {LYEventFlagShift, "⇧", "Shift", "Shift"},
    {LYEventFlagCommand, "⌘", "Command", "Ctrl"},
}};

// Keys this keyboard names otherwise, by the Mac's name.
QString keyHere(const QString &key) {
    return key == QLatin1String("Delete") ? QStringLiteral("Backspace") : key;
}

QString glyphs(quint64 flags) {
    QString text;
    for (const Modifier &modifier : kModifiers)
        if (flags & modifier.flag)
            text += QString::fromUtf8(modifier.glyph);
    return text;
}

// The names of flags' modifiers, Mac's or here's, in glyph order.
QStringList names(quint64 flags, const char *Modifier::*name) {
    QStringList list;
    for (const Modifier &modifier : kModifiers)
        if (flags & modifier.flag)
            list.append(QString::fromUtf8(modifier.*name));
    return list;
}

QString inParentheses(const QString &text) {
    return QStringLiteral("（") + text + QStringLiteral("）");
}

} // namespace

QString LYShortcutTitle(quint64 flags, const QString &keyText) {
    return glyphs(flags) + keyText;
}

QString LYShortcutName(quint64 flags, const QString &keyText) {
    const bool function = flags & LYEventFlagFunction;
    // "fn " travels as part of the key text, which is what puts it behind the glyphs.
    const QString title = LYShortcutTitle(flags, (function ? QStringLiteral("fn ") : QString()) + keyText);
    QStringList keys = names(flags, &Modifier::here);
    if (function)
        keys.append(QStringLiteral("Fn"));
    if (!keyText.isEmpty())
        keys.append(keyHere(keyText));
    // Shift is left out of the mask because both columns name it alike. Command with "Delete"
    // gives "⌘Delete（Ctrl+Backspace）", while Shift with "Tab" sets nothing here and stays "⇧Tab".
    const bool differs = (flags & (LYEventFlagControl | LYEventFlagOption | LYEventFlagCommand)) ||
                         function || keyHere(keyText) != keyText;
    return differs ? title + inParentheses(keys.join(u'+')) : title;
}

QString LYModifierTitle(quint64 flags) {
    const QStringList mac = names(flags, &Modifier::mac);
    const QStringList here = names(flags, &Modifier::here);
    const QString title = glyphs(flags) + u' ' + mac.join(QStringLiteral(" + "));
    // The lists are equal when only Shift is set, or none of the four, and then no parentheses
    // follow.
    return here == mac ? title : title + inParentheses(here.join(QStringLiteral(" + ")));
}

QString LYModifierAlternatives(std::initializer_list<quint64> choices) {
    QStringList titles;
    for (quint64 flags : choices)
        titles.append(LYModifierTitle(flags));
    // Joining gives an empty text for no choice and the title itself for one; takeLast below needs
    // a list that is not empty.
    if (titles.size() < 2)
        return titles.join(QString());
    const QString last = titles.takeLast();
    return titles.join(u'、') + QStringLiteral("或 ") + last;
}

QString LYModifierKeyTitle(quint64 flags) {
    return glyphs(flags) + u' ' + names(flags, &Modifier::here).join(QStringLiteral(" + "));
}
