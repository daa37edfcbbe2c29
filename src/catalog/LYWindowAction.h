#pragma once

#include "catalog/LYWindowActionRun.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

// The frame of a window element from its "AXPosition" and "AXSize", read
// one by one; the zero rectangle unless usable. On the caller's thread.
QRectF LYAXFrame(const LYAXElement &element);

// The index of the screen (visible frames, top-left coordinates, in screen
// order) that overlaps the window frame most: the first on a tie, the first
// when none overlaps or the frame is unusable; nothing without screens.
std::optional<qsizetype> LYLargestOverlapScreen(const QRectF &frame, const QList<QRectF> &screens);

// One window action other than "focus" on a validated record, after the
// guard passed. The program's own window is acted on at once on the main
// thread; another application is asked to hide or quit on main, and its
// window is closed, minimized, maximized or toggled into full screen through
// Accessibility on the catalog's queue, the guard asked before every write.
class LYWindowAction : public LYWindowActionRun {
  public:
    static constexpr double MaximizePause = 0.08; // between the size and the position write

    LYWindowAction(std::shared_ptr<LYCatalogState> state, std::weak_ptr<LYSerialQueue> queue,
                   LYWindowItemRef item, quint64 generation, Completion completion, QString action);

    // Main thread.
    void start();

  private:
    void startOwn();
    std::optional<LYError> ownMaximize();
    void askApplication();
    void actOnWindow(); // queue
    int close();        // each: an Accessibility result code, after its own guard checks
    int minimize();
    int toggleFullScreen();
    int maximize();

    const QString action_;
    QList<QRectF> screens_;          // visible frames, top-left, noted on main
    std::optional<LYError> stopped_; // set when a guard check or a text of its own ended the step
};
