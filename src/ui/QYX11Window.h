#pragma once

class QImage;
class QPoint;
class QWidget;
class QWindow;

// What the program asks of an X11 window manager and server for its own
// windows where Qt has no word for it. On other platforms (the offscreen one
// of the tests) each does nothing and answers false. Main thread only.

// Leaves the window out of taskbars and pagers. Called before the window is
// mapped: a window manager reads the state when it maps the window, and may
// drop it when the window is withdrawn.
void QYX11SkipTaskbar(QWidget *window);

// Whether windows need a shape to look rounded: on X11 without a compositing
// manager, where translucent pixels show black.
bool QYX11NeedsWindowShapes();

// The program's window that has the server's input focus, null while a window
// of another client has it: Qt's idea of the focus lags behind the server's.
// Without X11, Qt's idea is all there is.
QWindow *QYX11InputFocus();

// Takes every key of the display, as a virtual-machine viewer does: the
// window manager's shortcuts no longer fire. Keys typed while one of the
// program's windows has the focus still reach that window. `focus` is the
// window that has the focus (QYX11InputFocus): X tells any other window
// that grabs that the focus came to it, and Qt would believe it. Grabbing
// again moves the grab. False when the server refused
// (another client holds a grab).
bool QYX11GrabKeyboard(QWindow *focus);
void QYX11UngrabKeyboard();

// Puts `image` into the window's own pixels with its top left at `at`, in
// requests the server takes, and holds no copy: a window drawn this way
// needs no buffer of its size. The image is RGB32 for a window of depth 24,
// ARGB32_Premultiplied for one of depth 32.
void QYX11PutImage(QWindow *window, const QImage &image, const QPoint &at);
