#pragma once

#include "platform/sim/SimWorldState.h"
#include "ui/QYX11KeyboardGrab.h"

#include <QRegion>
#include <QWidget>
#include <functional>
#include <optional>

class QWindow;
class SimInput;

// The simulated displays on the real screen: a frameless window that draws
// the world at its true size, every display in its place, the union of them
// from the top left of the screen's work area. That sets the one offset from
// simulated to screen coordinates (QYScreenMapping.h), which the program's
// own windows and panels, real windows over it, and the pointer follow, so
// they appear over it where they would on the Mac. It draws each display's
// desktop and menu bar, the windows of the other applications back to front
// with the program's shades among them (the focus dimmer's panels, which live
// between other applications' windows and so cannot be real windows over the
// viewer), the Dock with its icons (the one under the pointer named) and the
// pointer; the program's other windows it leaves to themselves. It repaints
// only what a change of the world touched. It is the screen, not a window of
// the program: it is not in the window lists and hiding the program leaves
// it; only quitting closes it.
//
// With it focused, the keyboard and mouse go to the simulated desktop
// through input (Ctrl standing for Command, either Super key for Control, Alt
// for Option), and it holds the keyboard as a virtual-machine viewer does,
// the window manager's shortcuts included, from the press that gives it the
// focus until Ctrl+Alt+Shift+Esc gives it back (a click on the viewer takes
// it again) or another window takes the focus. A program panel that takes the
// keyboard floats over the desktop as part of the session: its keys pass the
// session's event stream first and reach the program only when no tap took
// them, as on the Mac. The modifiers are the session's wherever they go up:
// one let go in another window of the program, or while the keyboard was
// elsewhere, goes up on the simulated desktop too.
class SimDesktopViewer : public QWidget {
  public:
    explicit SimDesktopViewer(SimInput &input);
    ~SimDesktopViewer() override;

    // Follows the world: repaints what differs from the last state.
    void follow(const SimWorldState &state);
    // Draws the world as this state into painter, in global coordinates;
    // keyboardNote goes into the main display's menu bar. Only what lies in
    // `area` when one is given.
    static void paintWorld(QPainter &painter, const SimWorldState &state, const QString &keyboardNote = {},
                           const std::optional<QRectF> &area = std::nullopt);
    // Draws the world in `region` of the viewer at `origin` (the viewer's own
    // coordinates) in strips of at most kStripBytes of pixels each, handing
    // each strip to `put` with its top left: the screen gets the world
    // without a buffer of the viewer's size. Strips and their places are in
    // the screen's pixels, `ratio` of them to a unit of the viewer's.
    static void paintStrips(const SimWorldState &state, const QString &keyboardNote, const QPoint &origin,
                            qreal ratio, const QRegion &region,
                            const std::function<void(const QImage &, const QPoint &)> &put);
    static constexpr qsizetype kStripBytes = qsizetype(2) << 20;
    // Where the drawing of `to` differs from that of `from`, in global
    // coordinates.
    static QRegion changedArea(const SimWorldState &from, const SimWorldState &to);

    // Whether the viewer holds the keyboard (it has the focus or passed it on
    // to a panel, nobody gave the keyboard back, and the grab is held).
    bool holdsKeyboard() const { return grab_.held(); }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    // The viewer paints on the screen itself: no painter on the widget, and
    // Qt keeps no backing store of the viewer's size for it.
    QPaintEngine *paintEngine() const override { return nullptr; }
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    void fitDisplays();
    // The simulated point at the viewer's top left.
    QPoint worldOrigin() const;
    void followFocus();
    void holdKeyboard(QWindow *grabWindow);
    void letKeyboardGo();
    void showHolding();
    bool keyToDesktop(QEvent *event);
    bool keyFromPanel(QEvent *event);
    void keyElsewhere(QEvent *event);
    QString keyboardNote() const;

    SimInput &input_;
    SimWorldState state_;
    bool leaving_ = false;       // being destroyed
    bool closed_ = false;        // closed, as the program closes every window when it quits
    bool wanted_ = false;        // the simulated desktop should have the keyboard
    bool shownHolding_ = false;  // what the title says
    bool givenBack_ = false;     // the keyboard was given back; a click takes it again
    std::optional<bool> pass_{}; // a key panel's press offered as an override: whether it goes on
    QYX11KeyboardGrab grab_{[this] { followFocus(); }};
};
