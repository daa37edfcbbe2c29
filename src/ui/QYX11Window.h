#pragma once

class QImage;
class QPoint;
class QWidget;
class QWindow;
struct xcb_connection_t;

// What the program asks of an X11 window manager and server for its own
// windows where Qt has no word for it. Each says what it does on other
// platforms (the offscreen one of the tests). Main thread only.

// The program's connection to the X server; null on other platforms.
xcb_connection_t *QYX11Connection();

// Leaves the window out of taskbars and pagers. Called before the window is
// mapped: a window manager reads the state when it maps the window, and may
// drop it when the window is withdrawn. Does nothing without X11.
void QYX11SkipTaskbar(QWidget *window);

// Whether windows need a shape to look rounded: on X11 without a compositing
// manager, where translucent pixels show black. False without X11.
bool QYX11NeedsWindowShapes();

// Where the server's input focus is: Qt's idea of the focus lags behind the
// server's.
struct QYX11Focus {
    // The program's top-level window that has it; null while none has it.
    QWindow *window = nullptr;
    // A window of another client has it (the window manager's taskbar,
    // another program). Neither this nor `window` while the focus is on no
    // window (as between the window that had it going and the window
    // manager choosing the next) or on a window of the program that Qt keeps
    // no top-level for.
    bool elsewhere = false;
};
// Without X11, Qt's idea of the focus is all there is, and nothing is
// elsewhere.
QYX11Focus QYX11InputFocus();

// Puts `image` into the window's own pixels with its top left at `at`, in
// requests the server takes, and holds no copy: a window drawn this way
// needs no buffer of its size. The image is RGB32 for a window of depth 24,
// ARGB32_Premultiplied for one of depth 32. Does nothing without X11.
void QYX11PutImage(QWindow *window, const QImage &image, const QPoint &at);
