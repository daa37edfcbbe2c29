#pragma once

#include "platform/sim/SimWorldState.h"

#include <QWidget>

class SimInput;

// The simulated displays on the real screen: a frameless window at the
// screen's origin that draws the world at its true size and place (global
// simulated coordinates are the screen's), so the program's own windows and
// panels, which are real windows at those coordinates, appear over it where
// they would on the Mac. It draws each display's desktop and menu bar, the
// windows of the other applications back to front, the Dock with its icons
// (the one under the pointer named) and the pointer; the program's own
// windows it leaves to themselves. It is the screen, not a window of the
// program: it is not in the window lists and hiding the program leaves it;
// only quitting closes it. With it focused, the keyboard and mouse go to the
// simulated desktop through input (Control standing for Command); so do the
// keys of a program panel that takes the keyboard, as the session's event
// stream sees every key first.
class SimDesktopViewer : public QWidget {
  public:
    explicit SimDesktopViewer(SimInput &input);
    ~SimDesktopViewer() override;

    // Follows the world: redraws when the state differs from the last one.
    void follow(const SimWorldState &state);
    // Draws the world as this state into painter, in global coordinates.
    static void paintWorld(QPainter &painter, const SimWorldState &state);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    void fitDisplays();
    void takeKeyboard();

    SimInput &input_;
    SimWorldState state_;
    bool leaving_ = false; // being destroyed
    bool closed_ = false;  // closed, as the program closes every window when it quits
};
