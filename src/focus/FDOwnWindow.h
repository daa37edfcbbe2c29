#pragma once

class QWidget;

// This program's own focus window, for when it is the front application.
// Main thread.

// The first of key, main and host window that exists, is visible and lies at
// most at the floating level (3); null when none does.
QWidget *FDChooseOwnWindow(QWidget *key, QWidget *main, QWidget *host);

// The window whose group the focus lights: climbs from the window to the
// window it is a sheet or child of, at most four steps, while that exists,
// differs, is visible and lies at most at the floating level.
QWidget *FDNativeGroupAnchor(QWidget *window);
