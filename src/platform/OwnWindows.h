#pragma once

#include "platform/Workspace.h"

#include <QRectF>
#include <QString>

// The program's own windows and panels as the window server sees them, so
// that window lists show them among the others with the program's process id,
// and the program's presence (Dock icon or status item only). Main thread
// only; the program's window wrapper is the one caller that registers.
class OwnWindows {
  public:
    virtual ~OwnWindows() = default;

    // A window that is now on screen; answers its window number (never 0).
    // The frame is global, origin at the top left of the main display, y down.
    virtual quint32 windowShown(const QString &title, const QRectF &frame, int level) = 0;
    virtual void windowMoved(quint32 number, const QRectF &frame) = 0;
    // Off screen (ordered out, closed or destroyed); the number is void afterwards.
    virtual void windowHidden(quint32 number) = 0;

    // Regular shows a Dock icon; accessory keeps only the status item. The
    // current policy is the program's record in Workspace.
    virtual void setActivationPolicy(LYActivationPolicy policy) = 0;
};
