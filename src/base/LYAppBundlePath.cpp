/*
 * Takes paths apart as plain text, without touching the disk.
 */
#include "base/LYAppBundlePath.h"

QString LYLastPathComponent(const QString &path) {
    QString trimmed = path;
    // Stops at one character, so "/" survives the loop and yields an empty component below.
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf('/') + 1);
}

QString LYPathExtension(const QString &path) {
    const QString component = LYLastPathComponent(path);
    const qsizetype dot = component.lastIndexOf('.');
    // A dot at index 0 does not count, so ".app" has no extension.
    return dot > 0 ? component.mid(dot + 1) : QString();
}

QString LYBundleFileName(const QString &path) {
    const QString component = LYLastPathComponent(path);
    const QString extension = LYPathExtension(path);
    // "Notes.app" has 9 characters; less 3 and the dot, 5 remain: "Notes".
    return extension.isEmpty() ? component : component.left(component.size() - extension.size() - 1);
}

bool LYIsAppBundlePath(const QString &path) {
    return path.startsWith('/') &&
           LYPathExtension(path).compare(QLatin1String("app"), Qt::CaseInsensitive) == 0;
}
