#pragma once

#include <QString>

// An absolute path whose extension, compared case-insensitively, is "app": the
// only form in which stored and offered applications are accepted.
bool LYIsAppBundlePath(const QString &path);

// The path's last component without trailing slashes.
QString LYLastPathComponent(const QString &path);

// The text after the last dot of the last component ("" when there is none or
// the component starts with its only dot).
QString LYPathExtension(const QString &path);

// The last component without its extension: the name a bundle's file gives it.
QString LYBundleFileName(const QString &path);
