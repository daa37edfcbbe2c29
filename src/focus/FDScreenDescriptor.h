#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantList>

// One screen that reports a display number, as the Spaces reader takes it.
struct FDScreenDescriptor {
    QVariant id{};  // the screen's display number, as the toolkit hands it over
    QString uuid{}; // the display's UUID; empty when the system gives none
    QRectF ns{};    // the screen's frame: origin at the bottom left of the main screen, y up
    QRectF cg{};    // the display's bounds: origin at the top left of the main display, y down
};

// The descriptors in the order of the system's screen list (the menu-bar
// screen first), never sorted. Main thread.
QList<FDScreenDescriptor> FDDisplayDescriptors();

// [display number, screen frame, display bounds] per screen, sorted by
// display number: a value that changes exactly when the arrangement does,
// whatever the order of the screen list. Main thread.
QVariantList FDDisplayGeometry();
