#pragma once

#include <QDir>
#include <QString>

// Where tests write the grabs that someone should look at: $LANYE_GRAB_DIR
// when set, else a folder in the test's temporary home, never the source tree.
inline QString LYGrabFolder(const QString &home) {
    const QString folder = qEnvironmentVariable("LANYE_GRAB_DIR", home + "/grabs");
    QDir().mkpath(folder);
    return folder;
}
