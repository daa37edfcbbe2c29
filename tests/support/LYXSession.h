#pragma once

#include <QColor>
#include <QFile>
#include <QFileSystemWatcher>
#include <QHash>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

struct xcb_connection_t;

// A real X display for tests of the program on a Linux desktop: Xvfb on a
// free display with its framebuffer in a file, the icewm window manager on
// it, and a connection that watches the screen and the window manager's
// properties. Waits end on the events they wait for (the screen or a
// property changed, a watched folder changed) and give up only after a
// generous bound. Stops both on destruction. Main thread only.
class LYXSession {
  public:
    explicit LYXSession(QSize screen);
    ~LYXSession();
    LYXSession(const LYXSession &) = delete;
    LYXSession &operator=(const LYXSession &) = delete;

    // Empty when the display and the window manager run; else what failed.
    QString fault() const { return fault_; }
    QString display() const { return display_; }
    // base with DISPLAY naming this display.
    QProcessEnvironment environment(QProcessEnvironment base) const;

    // Also wakes the waits when an entry of folder changes.
    void watch(const QString &folder);
    // Serves the main loop until condition() holds, asking again after every
    // change of the screen, of a window manager's property or of a watched
    // folder.
    bool waitUntil(const std::function<bool()> &condition);

    // The screen as the framebuffer holds it.
    QImage screen() const;
    QColor pixel(QPoint at) const;
    // The window manager's work area (the screen without its taskbar).
    QRect workArea() const;
    // The windows the window manager manages (_NET_CLIENT_LIST).
    QList<quint32> clients() const;
    QString title(quint32 window) const;
    qint64 pid(quint32 window) const;
    // The names of the window's _NET_WM_STATE atoms.
    QStringList states(quint32 window) const;
    // The window that has the server's input focus; 0 when none. The waits
    // wake when it moves, as the window manager names the active window.
    quint32 inputFocus() const;
    // Whether a client holds the keyboard grab, as the server tells this
    // connection: a grab of its own is refused then, and one it gets is let
    // go at once. From then on the waits wake when a grab starts or ends
    // while the window that has the focus now keeps it.
    bool keyboardGrabbed();
    // This connection holds the keyboard, as another program may; false when
    // the server refused. Let go with letKeyboardGo().
    bool grabKeyboard();
    void letKeyboardGo();
    // The window manager's current workspace (_NET_CURRENT_DESKTOP), from 0.
    qint64 currentDesktop() const;
    // The window it is transient for (WM_TRANSIENT_FOR); 0 when none.
    quint32 transientFor(quint32 window) const;
    // The window's own area, without its frame, in screen coordinates.
    QRect area(quint32 window) const;
    // The window with the frame the window manager gave it, in screen coordinates.
    QRect frame(quint32 window) const;
    // The process's icons that the window manager's system tray shows:
    // embedded in it, and viewable.
    QList<quint32> trayIcons(qint64 pid) const;
    // The process's viewable windows that the window manager leaves alone
    // at the top (override-redirect: its open menus).
    QList<quint32> popups(qint64 pid) const;
    // Counts the window's unmappings from now on: a window taken off the
    // screen even for a moment is counted, though it came straight back.
    void countUnmaps(quint32 window);
    int unmaps(quint32 window) const { return unmaps_.value(window); }

    // Runs xdotool on the display (real input through XTEST); true when it succeeded.
    bool xdotool(const QStringList &arguments) const;

  private:
    bool start(QSize screen);
    bool drain(); // true when an event came
    int grab();   // the server's answer to a grab of the keyboard; -1 without one
    QByteArray property(quint32 window, const char *name, quint32 type) const;
    quint32 atom(const char *name) const;
    QList<quint32> children(quint32 window) const;
    struct MapState {
        bool viewable = false;
        bool unmanaged = false; // override-redirect
    };
    MapState mapState(quint32 window) const;
    // Adds to the events this connection hears of the window.
    void select(quint32 window, quint32 events);

    QString fault_;
    QString display_;
    QTemporaryDir framebuffer_;
    QProcess server_, windowManager_;
    xcb_connection_t *connection_ = nullptr;
    quint32 root_ = 0;
    quint8 damageEvent_ = 0;
    quint32 damage_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    QFileSystemWatcher folders_;
    QHash<quint32, int> unmaps_;       // by window, of the windows counted
    QHash<quint32, quint32> selected_; // the events heard of each window, by window
    mutable QFile framebufferFile_;
    mutable uchar *mapped_ = nullptr;
};
