#pragma once

#include <QPointF>
#include <QRectF>
#include <QtGlobal>
#include <utility>
#include <vector>

class SimDesktop;
class SimWindow;

// The windows of a display that goes, gathered as the window server does on
// a Mac, so that none stays out of reach: they join the ordinary Space of the
// main display (the next one, when the main display goes), the one ordinary
// windows open in (SimSpaces), and move inside its visible frame, each at the
// same place from its top left and of the same size as far as it fits
// (SimGatheredFrame), hidden, minimized and ordered-out ones too, each as
// minimized as it was. A full-screen window keeps a full-screen Space of its
// own, now on the main display, which it fills; the frame it returns to
// gathers like the others. When the main display goes, the origin moves to
// the new one and the windows of the other displays move with it, keeping
// their places there. The program's own windows are told with the notice
// LYOwnWindowMovedNotification, on which the real window follows.
//
// Made under the desktop's lock while the display is still there; the steps
// follow under the same lock as the display goes.
class SimWindowGathering {
  public:
    // Notes the visible frame the display leaves and which display holds each window.
    SimWindowGathering(SimDesktop &desktop, quint32 unplugged);

    // Once the display is out of the list and the main display chosen,
    // before its Spaces go: its windows join the main display's Spaces.
    void joinSpacesLocked();
    // Once the origin moved back by `shift` (the main display's top left
    // before, when the main display went): the frames follow.
    void placeLocked(const QPointF &shift);

  private:
    SimDesktop &desktop_;
    quint32 unplugged_;
    QRectF left_; // the visible frame of the display that goes
    // The open windows, the program's own among them, with the display
    // holding most of each (0: none), front to back, then the program's
    // ordered-out windows; the Finder's desktop windows, which follow the
    // displays by themselves, are left out.
    std::vector<std::pair<SimWindow *, quint32>> placed_;
};
