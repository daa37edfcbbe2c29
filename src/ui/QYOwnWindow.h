#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <utility>

// What a top-level window of the program is. A panel is frameless, floats
// above the regular windows as a tool window, stays out of taskbars and
// pagers, and never takes focus. A key panel is the same, except that it may
// take the keyboard when asked to (activateWindow), still without showing
// itself activated; neither kind ever becomes the main window. A shade is a
// panel of one colour (QYSetShadeColor) that lives among the other
// applications' windows, below or between them (the focus dimmer's panels):
// while a desktop draws the shades itself in the window order
// (QYSetShadesDrawnByDesktop), a shade shown later stays off the real screen.
enum class QYWindowKind { Regular, Panel, KeyPanel, Shade };

// Makes `window` (top-level, not yet shown) one of the program's own windows:
// gives it the flags of its kind and mirrors its frame, title, visibility,
// minimized state, level, alpha and collection behaviour (with its kind and
// title bar as shown) into the platform's own-window registry while it
// lives, so that the window lists show it as the window server would.
// Without a registry installed (views tested alone) only the flags are set.
void QYRegisterWindow(QWidget *window, QYWindowKind kind);

// The registered windows that still exist, in the order they were registered
// (the application's window order). Main thread only.
QList<QWidget *> QYRegisteredWindows();

// A registered window's level in the window lists (the status level 25 of
// the app bar, for instance); panels start at 3, regular windows at 0. A
// shown window moves to the front of its new level at once.
void QYSetWindowLevel(QWidget *window, int level);
// The window's opacity, on screen and exactly so in the window lists; the
// one way to set it.
void QYSetWindowAlpha(QWidget *window, double alpha);
// Collection behaviour bits (OwnWindows.h): every Space, ignoring the window
// cycle, ...
void QYSetCollectionBehavior(QWidget *window, quint64 behavior);
quint64 QYCollectionBehavior(const QWidget *window);
// Click-through: the pointer's clicks pass to the windows below.
void QYSetIgnoresMouseEvents(QWidget *window, bool ignores);
// The one colour a shade shows over its whole frame, in its record too.
void QYSetShadeColor(QWidget *window, const QColor &color);
// Whether shades are drawn by a desktop that composes the window order
// itself (the simulated desktop's viewer) rather than by the real screen.
void QYSetShadesDrawnByDesktop(bool drawn);
// The radius of a translucent panel's rounded corners, the shape its content
// paints: where translucency shows black (no compositing manager), the window
// takes that shape instead.
void QYSetWindowCornerRadius(QWidget *window, double radius);

// A window's frame in the simulated world: its own area, where the screen
// shows it (QYScreenMapping.h). A window manager's border and title bar lie
// outside it: Qt learns of them late and tells nobody when it does, so a
// frame with them would differ from one moment to the next. The window lists
// show this frame, and whatever compares a window with them reads it here.
QRectF QYWindowFrame(const QWidget *window);
// Moves and resizes the window so that its frame is `frame`, and lays it out
// at once. Main thread only.
void QYSetWindowFrame(QWidget *window, const QRectF &frame);

// Posted on LYNotificationCenter::defaultCenter(), on the main thread, when
// one of the registered windows becomes the key window; the object is the window.
inline const QString QYWindowDidBecomeKeyNotification = QStringLiteral("QYWindowDidBecomeKey");
// Posted likewise after a registered window moved or was resized; the
// object is the window.
inline const QString QYWindowDidMoveNotification = QStringLiteral("QYWindowDidMove");
// Posted likewise when the window server moved a hidden registered window
// (its display went away): it shows there next, so whoever keeps its place
// for the next opening keeps that one. The object is the window.
inline const QString QYHiddenWindowMovedNotification = QStringLiteral("QYHiddenWindowMoved");
// The program's main window: the regular (non-panel) registered window that
// became key last, while it is still shown; null otherwise. Main thread only.
QWidget *QYMainWindow();

// The window's number in the registry while it is shown, else 0.
quint32 QYOwnWindowNumber(const QWidget *window);

// What a registered window is, shown or not: its kind and its level (an
// unregistered widget is a regular window at level 0).
bool QYIsPanelWindow(const QWidget *window);
int QYWindowLevel(const QWidget *window);
bool QYHasTitleBar(const QWidget *window);

// The one way the program makes a top-level window or panel.
template <typename Window, typename... Args> Window *QYMakeWindow(QYWindowKind kind, Args &&...args) {
    auto *window = new Window(std::forward<Args>(args)...);
    QYRegisterWindow(window, kind);
    return window;
}

// The visible sheet attached to the window (a window-modal dialog, alert or
// panel of it), or null; null for no window.
QWidget *QYAttachedSheet(const QWidget *window);
