/*
 * Builds a shortcut's text by testing the four modifier flags one after another, so the order of
 * the tests is the order of the symbols.
 */
#include "input/LYShortcutTitle.h"

#include "platform/InputEvent.h"

QString LYShortcutTitle(quint64 flags, const QString &keyText) {
    QString title;
    if (flags & LYEventFlagControl)
        title += QStringLiteral("⌃");
    if (flags & LYEventFlagOption)
        title += QStringLiteral("⌥");
    if (flags & LYEventFlagShift)
        title += QStringLiteral("⇧");
    if (flags & LYEventFlagCommand)
        title += QStringLiteral("⌘");
    return title + keyText;
}
