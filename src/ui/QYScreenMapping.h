#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>

// Where the simulated desktop lies on the real screen: one offset from
// global simulated coordinates to the screen's, the same for the viewer that
// draws the displays, the pointer that moves over them and every window of
// the program placed over them. Whoever shows the displays sets it; zero
// while nobody does (the program's windows then lie at the simulated
// coordinates themselves). Main thread only.

// The offset, simulated → screen, in whole pixels.
QPoint QYScreenOffset();
QRectF QYScreenFrame(const QRectF &simulated);
QPointF QYSimulatedPoint(const QPointF &screen);
QRectF QYSimulatedFrame(const QRectF &screen);

// The offset that puts the top left of the displays' union at `origin`
// (the top left of the screen's work area), so that a display left of or
// above the main one shows too; zero for no displays.
QPoint QYScreenOffsetFor(const QPoint &origin, const QList<QRectF> &displays);

// From now on: each window of the program that is shown or was placed moves
// on the screen by the change, so that it keeps its frame in the simulated
// world, as a window on a Mac stays put when a display comes or goes.
void QYSetScreenOffset(const QPoint &offset);
