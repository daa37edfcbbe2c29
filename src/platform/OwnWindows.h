#pragma once

#include "platform/Workspace.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

// Collection behaviour bits of a window, as the toolkit numbers them.
inline constexpr quint64 LYWindowCollectionCanJoinAllSpaces = 0x1;      // shown in every Space
inline constexpr quint64 LYWindowCollectionIgnoresCycle = 0x40;         // left out of window cycling
inline constexpr quint64 LYWindowCollectionFullScreenAuxiliary = 0x100; // shown over a full-screen window

// Posted on LYNotificationCenter::defaultCenter(), on the main thread, just
// before this program becomes the active application, ahead of the
// workspace's did-activate notice for it. No object, no user information.
inline const QString LYApplicationWillBecomeActiveNotification =
    QStringLiteral("LYApplicationWillBecomeActive");

// Posted on LYNotificationCenter::defaultCenter(), on the main thread, when
// the system asks the running program to reopen: its Dock icon was clicked,
// or it was opened again while it runs. It comes after the activation that
// goes with it (which unhides a hidden program). No object, no user information.
inline const QString LYApplicationShouldHandleReopenNotification =
    QStringLiteral("LYApplicationShouldHandleReopen");

// Posted on LYNotificationCenter::defaultCenter(), on the main thread, when
// the window server itself moved one of the program's windows (the display
// it lay on went away, or the origin moved with the main display), a hidden
// one too, which keeps its number and shows again where it was moved. No
// object; the user information holds the window's number and its new frame,
// where the window lists show it: the program's window follows it there.
inline const QString LYOwnWindowMovedNotification = QStringLiteral("LYOwnWindowMoved");
inline const QString LYOwnWindowNumberKey = QStringLiteral("number"); // quint32
inline const QString LYOwnWindowFrameKey = QStringLiteral("frame");   // QRectF, as LYOwnWindow's frame

// One of the program's windows as the registry knows it.
struct LYOwnWindow {
    quint32 number = 0; // set by the registry
    QString title{};
    QRectF frame{}; // global, origin at the top left of the main display, y down
    int level = 0;
    double alpha = 1;
    bool panel = false; // a non-activating panel: never main, no Accessibility window
    bool titleBar = true;
    bool minimized = false; // in the Dock: still registered, but off screen
    quint64 collectionBehavior = 0;
    bool ignoresMouseEvents = false; // click-through: clicks reach the windows below
    // A shade's one colour over its whole frame (invalid for other windows):
    // what a desktop that composes the windows itself draws for it.
    QColor shade{};
};

// The program's own windows and panels as the window server sees them, so
// that window lists show them among the others with the program's process id,
// and the program's presence (Dock icon or status item only). Main thread
// only; the program's window wrapper is the one caller that registers.
class OwnWindows {
  public:
    virtual ~OwnWindows() = default;

    // A window that is now shown (on screen, or minimized from the start);
    // answers its window number (never 0). A window ordered out before comes
    // back under the number it kept (window.number); 0 there, or a number the
    // registry no longer holds, gets a new one.
    virtual quint32 windowShown(const LYOwnWindow &window) = 0;
    virtual void windowMoved(quint32 number, const QRectF &frame) = 0;
    virtual void windowMinimized(quint32 number, bool minimized) = 0;
    // The title, level, alpha, collection behaviour, click-through or shade
    // colour of a shown window changed; a new level puts it in front of its new band.
    // The frame and the minimized state have their own calls above.
    virtual void windowChanged(quint32 number, const LYOwnWindow &window) = 0;
    // Puts a shown window directly behind another window of any process;
    // false, changing nothing, when either is not on the list (the window
    // server refuses to order relative to a window that is gone).
    virtual bool orderBelow(quint32 number, quint32 relativeTo) = 0;
    // To the front of its level, even while the program is not active.
    virtual void orderFront(quint32 number) = 0;
    // Ordered out: off screen and out of the window lists, but the window
    // keeps its number, which stays the program's until the window is shown
    // again under it or closed.
    virtual void windowHidden(quint32 number) = 0;
    // Closed for good (the window is destroyed): the number is void afterwards.
    virtual void windowClosed(quint32 number) = 0;
    // The windows shown or minimized now.
    virtual QList<LYOwnWindow> windows() const = 0;
    // The numbers of all the program's windows: shown, minimized or ordered out.
    virtual QList<quint32> windowNumbers() const = 0;

    // Regular shows a Dock icon; accessory keeps only the status item. The
    // current policy is the program's record in Workspace.
    virtual void setActivationPolicy(LYActivationPolicy policy) = 0;
};
