#pragma once

#include "focus/FDScreenContext.h"

#include <QList>
#include <QRectF>
#include <optional>

class QWidget;

// This program's own focus window, for when it is the front application.
// Main thread.

// The first of key, main and host window that exists, is visible, lies at
// most at the floating level (3) and is no dim panel; null when none does.
// A platform may make a dim panel the key window as it shows it: taken for
// the focus, the panel would be refused and the dimming withdrawn.
QWidget *FDChooseOwnWindow(QWidget *key, QWidget *main, QWidget *host);

// The window whose group the focus lights: climbs from the window to the
// window it is a sheet or child of, at most four steps, while that exists,
// differs, is visible and lies at most at the floating level.
QWidget *FDNativeGroupAnchor(QWidget *window);

// The interface frame of the display holding the window's centre, among the
// screens' displays; none off every display.
std::optional<QRectF> FDDisplayFrameOf(const QList<FDScreenContext> &screens, const QWidget *window);
