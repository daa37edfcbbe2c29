#pragma once

#include "platform/LYAXElement.h"

#include <QRectF>
#include <QString>

// Reading and writing another application's window frame through
// Accessibility, in top-left global coordinates.

// The window server's bounds of the window when its number and owner can be
// read, else "AXPosition" and "AXSize" in one request, else one by one (zeros
// for what cannot be read). The zero rect without an element. Any thread.
QRectF LYReadInteractiveWindowFrame(const LYAXElement &window);

// Gives the window the target frame in the verified order of IGApplyBetween,
// with the application's enhanced user interface switched off meanwhile (it
// animates frame changes). A frame already within 3 points costs no call. On
// failure *message gets the Chinese text. Blocks: the quick layout's serial
// queue only.
bool LYApplyInteractiveGeometry(const LYAXElement &window, qint32 pid, QString *message,
                                const QRectF &current, const QRectF &target, const QRectF &source,
                                const QRectF &destination);
