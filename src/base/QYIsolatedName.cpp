/*
 * Escapes a name and wraps it in an isolate, cutting it to what the width could show first when
 * one is given.
 */
#include "base/QYIsolatedName.h"

#include "base/LYEchoedText.h"
#include "base/QYShowableText.h"

QString QYIsolatedName(const QString &name) {
    if (name.isEmpty())
        return name;
    return QChar(0x2068) + QYShownName(name) + QChar(0x2069);
}

QString QYIsolatedName(const QString &name, double width) {
    return QYIsolatedName(QYShowableText(name, width));
}

QString QYShownName(const QString &name) {
    return LYEchoedText(name);
}
