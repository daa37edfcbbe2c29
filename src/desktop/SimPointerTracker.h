#pragma once

#include <QObject>
#include <QPointF>

class QWidget;
class QWindow;
class SimInput;

// The simulated pointer is where the real one is on the simulated screen:
// the viewer, and the program's own windows over it, which are real windows
// placed through the same mapping from simulated to screen coordinates. Over
// those it follows the real pointer (the viewer passes on its own moves; the
// moves over the program's windows come through here) and comes back where
// the real one enters. A window of the program covers what lies under it:
// over one, the simulated pointer is over that window where the world has it
// there too, and off the simulated desktop where the world has the Dock or
// another window in front of it. When the real pointer leaves for anything
// else (the bare screen, another program's window), the simulated one leaves
// the simulated desktop, so that nothing there stays under it. Watches the
// application's events from construction. Main thread only.
class SimPointerTracker : public QObject {
  public:
    SimPointerTracker(QWidget &viewer, SimInput &input);
    ~SimPointerTracker() override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // One of the program's windows that are on the real screen; null otherwise.
    static const QWidget *programWindow(const QWindow *window);
    bool overViewer(const QPointF &at) const;
    // After a crossing: off the desktop unless the real pointer is still on
    // the simulated screen, whose window then tells where.
    void settle();

    QWidget &viewer_;
    SimInput &input_;
};
