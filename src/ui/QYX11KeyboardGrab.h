#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <functional>

class QWindow;

// The program's hold on every key of an X11 display, as a virtual-machine
// viewer holds the keyboard: while it is held, the window manager's
// shortcuts do not fire, and keys typed while one of the program's windows
// has the focus still reach that window. X keeps one grab for each client:
// a menu of the program takes it over while it is open, and letting the
// menu's grab go lets go of the program's. So the server's word decides:
// every focus change it reports, and the end of a grab (the program's, a
// menu's, or another client's that kept the program's from being taken),
// goes to `focusChanged`, which takes the grab again where the keyboard
// should be held. Without X11 there is no grab to take: `take` holds at once.
// Main thread only; the server's events come through Qt's event loop.
class QYX11KeyboardGrab : public QAbstractNativeEventFilter {
  public:
    explicit QYX11KeyboardGrab(std::function<void()> focusChanged);
    ~QYX11KeyboardGrab() override;
    QYX11KeyboardGrab(const QYX11KeyboardGrab &) = delete;
    QYX11KeyboardGrab &operator=(const QYX11KeyboardGrab &) = delete;

    // Holds the keyboard with `window` as the grab's window, unless it is
    // held already: a grab held stays where it is, so that the focus moving
    // among the program's windows never lets it go. `window` is the one that
    // has the focus when one of the program's does: X tells any other window
    // that grabs that the focus came to it, and Qt would believe it. The
    // server may refuse (another client holds a grab, or the window is not
    // on the screen): then nothing is held.
    void take(QWindow *window);
    // Lets go of the grab, if the program holds one of its own.
    void release();
    // Whether the grab is held: taken, and neither let go nor ended since.
    bool held() const;

  protected:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

  private:
    std::function<void()> focusChanged_;
    bool held_ = false;
    QPointer<QWindow> window_; // the grab's window: a grab ends with it
};
