#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

// Keys of a window-list row (each row is a QVariantMap). Any key may be
// missing from a row, and values may be malformed: readers check them.
inline const QString LYWindowNumberKey = QStringLiteral("kCGWindowNumber");     // unsigned 32-bit
inline const QString LYWindowOwnerPIDKey = QStringLiteral("kCGWindowOwnerPID"); // int
inline const QString LYWindowLayerKey = QStringLiteral("kCGWindowLayer");       // int; 0 = normal windows
inline const QString LYWindowBoundsKey = QStringLiteral("kCGWindowBounds");     // map of the four keys below
inline const QString LYWindowIsOnscreenKey =
    QStringLiteral("kCGWindowIsOnscreen");                                // bool, only when on screen
inline const QString LYWindowAlphaKey = QStringLiteral("kCGWindowAlpha"); // double
inline const QString LYWindowNameKey = QStringLiteral("kCGWindowName");   // absent without screen recording
inline const QString LYWindowOwnerNameKey = QStringLiteral("kCGWindowOwnerName");
inline const QString LYWindowSharingStateKey =
    QStringLiteral("kCGWindowSharingState"); // int; 0: the window may not be captured

// Keys of the bounds map: global coordinates, origin at the top left of the
// main display, y down.
inline const QString LYWindowBoundsXKey = QStringLiteral("X");
inline const QString LYWindowBoundsYKey = QStringLiteral("Y");
inline const QString LYWindowBoundsWidthKey = QStringLiteral("Width");
inline const QString LYWindowBoundsHeightKey = QStringLiteral("Height");

// Window levels (a row's layer). The window server keeps its list in bands of
// level, highest in front: a window raised within its level never passes a
// window of a higher one.
inline constexpr int LYDesktopIconWindowLevel = -2147483603; // the desktop's icons (the Finder's)
inline constexpr int LYNormalWindowLevel = 0;
inline constexpr int LYFloatingWindowLevel = 3;
inline constexpr int LYDockWindowLevel = 20;
inline constexpr int LYStatusWindowLevel = 25;
inline constexpr int LYCursorWindowLevel = 2147483630;

enum class LYWindowListScope {
    OnScreenOnly, // windows on screen now (in the current Space of their display or in every Space,
                  // not minimized, application not hidden)
    All,          // every window, also minimized, hidden and on other Spaces
};

// The window server's window lists. Answers on any thread, never blocks on
// other applications and needs no permission except for window names.
class WindowServer {
  public:
    virtual ~WindowServer() = default;

    // Rows front to back. Excluding desktop elements drops the rows below
    // layer 0 (desktop picture and icons).
    virtual QVariantList copyWindowList(LYWindowListScope scope, bool excludeDesktopElements) = 0;
    // Rows of the given windows in the order asked; windows that no longer
    // exist are left out.
    virtual QVariantList copyWindowInfo(const QList<quint32> &windowNumbers) = 0;
    // The level of the window server's own windows that draw the pointer.
    virtual int cursorWindowLevel() = 0;
};
