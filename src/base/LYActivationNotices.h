#pragma once

#include <QString>

// Posted on the default notification centre, synchronously on the main
// thread, just before a window is brought forward, so that the focus dimmer
// can prepare for it before the system reports the activation.

// Object: the program's own window about to be activated; no user information.
inline const QString LYWindowWillActivateNotification = QStringLiteral("local.lanye.window-will-activate");

// No object. User information: "pid" (signed 32-bit), and when the catalog
// activates a window also "windowID" (unsigned 32-bit, 0 when unmatched) and
// "rect" (x, y, width, height of the window, global top-left coordinates).
inline const QString LYExternalWindowWillActivateNotification =
    QStringLiteral("local.lanye.external-window-will-activate");
