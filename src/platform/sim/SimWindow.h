#pragma once

#include "platform/LYAXElement.h"

#include <QColorSpace>
#include <QMap>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <limits>
#include <optional>
#include <vector>

class SimDesktop;

// What a test says about a window it opens.
struct SimWindowSpec {
    QString title{};
    QRectF frame{100, 100, 800, 600}; // global, top-left origin
    QString role = QStringLiteral("AXWindow");
    QString subrole = QStringLiteral("AXStandardWindow");
    QString document{};
    QString identifier{};
    int layer = 0;
    double alpha = 1;
    bool accessible = true;                    // listed among the application's Accessibility windows
    int sharingState = 1;                      // 0: the window may not be captured
    bool everySpace = false;                   // shown in every Space rather than in one
    bool ignoresMouseEvents = false;           // click-through: hit tests pass to the windows below
    bool closeButton = true;                   // "AXCloseButton" is an element that closes it when pressed
    QColorSpace colorSpace{QColorSpace::SRgb}; // of its captured pictures
    quint32 sheetOf = 0; // a sheet of this window of the application: its Accessibility parent
    // Off screen while its application is hidden; the desktop's own windows
    // and an overlay's panels stay.
    bool hidesWithApplication = true;
};

// One window of a simulated application: one frame seen alike by the window
// list and by Accessibility. Steering methods act as the application itself
// (no Accessibility write is counted); thread-safe like the whole desktop.
class SimWindow {
  public:
    SimWindow(SimDesktop &desktop, qint32 pid, quint32 number, const SimWindowSpec &spec);

    quint32 number() const { return number_; }
    qint32 pid() const { return pid_; }
    LYAXElement element() const; // a fresh handle on this window

    QRectF frame() const; // after any late write that is due
    void setFrame(const QRectF &frame);
    void setTitle(const QString &title);
    void setMinimized(bool minimized);
    void setFullScreen(bool fullScreen); // covers the display holding most of it
    bool isMinimized() const;
    bool isFullScreen() const;
    bool isClosed() const; // closed, or ordered out
    void raise();          // to the front of its level in the window order, as the application's main window
    void close();          // gone from the lists; its elements answer -25202
    // Ordered out, as the program's own windows are when hidden: gone from
    // the lists as if closed, and told as hidden, but the window keeps its
    // number, and orderIn() brings it back under it.
    void orderOut();
    // Back from being ordered out, as a window opens, taking its title,
    // frame, level, alpha, Accessibility, every Space, click-through and
    // hiding with its application from the description given. Nothing for a
    // window not ordered out.
    void orderIn(const SimWindowSpec &spec);
    bool isOrderedOut() const;
    int level() const;
    void setLevel(int level); // to the front of the new level's band
    void setAlpha(double alpha);
    void setSharingState(int state);
    void setIgnoresMouseEvents(bool ignores);
    void setColorSpace(const QColorSpace &space); // of its captured pictures

    // Behaviour of the application towards Accessibility writes.
    void setMinimumSize(const QSizeF &size); // a size write gets at least this
    void setMaximumSize(const QSizeF &size); // and at most this
    void setIgnoresWrites(bool ignores);     // writes succeed but change nothing
    void setLatency(double seconds);         // added to the application's for calls on this window
    void setWriteDelay(double seconds);      // frame writes take effect this much uptime later
    void setAttributeError(const QString &attribute, int error); // reads and writes fail; 0 clears
    void setFullScreenSettable(bool settable);

    // Spies: Accessibility writes of an attribute, accepted or not.
    int writeCount(const QString &attribute) const;

  private:
    friend class SimDesktop;
    friend class SimAccessibility;
    friend class SimApplication;
    friend class SimScreenCapture;
    friend class SimSpaces;
    friend class SimWindowGathering;
    friend class SimWindowServer;
    friend struct SimWorldState;

    // When the window server's row was made: the desktop's change count, the
    // screen-recording permission and the sharing state.
    struct RowStamp {
        quint64 changes = 0;
        bool permitted = false;
        int sharingState = 0;
        bool operator==(const RowStamp &) const = default;
    };

    struct PendingWrite {
        double due = 0;
        std::optional<QPointF> position;
        std::optional<QSizeF> size;
    };

    // All below under the desktop's lock.
    void settleLocked() const;
    QSizeF constrainedLocked(const QSizeF &size) const;
    void writeFrameLocked(std::optional<QPointF> position, std::optional<QSizeF> size);
    void setMinimizedLocked(bool minimized);
    // Tells the window server of a frame that moved or changed size since before.
    void geometryNoticeLocked(const QRectF &before) const;
    // The same, and the window follows its frame to another display's Space.
    void frameChangedLocked(const QRectF &before) const;
    // Out of the order and its Space, told with this notice; the focus of
    // its application passes on.
    void leaveLocked(quint32 notice);

    SimDesktop &desktop_;
    qint32 pid_;
    quint32 number_;
    QString role_, subrole_, title_, document_, identifier_;
    mutable QRectF frame_;
    int layer_;
    double alpha_;
    bool accessible_;
    int sharingState_;
    bool ignoresMouseEvents_;
    bool closeButton_;
    bool hidesWithApplication_;
    QColorSpace colorSpace_;
    quint32 sheetOf_;
    mutable quint64 space_ = 0; // follows the frame to another display (SimSpaces)
    quint64 spaceBeforeFullScreen_ = 0;
    bool minimized_ = false;
    bool fullScreen_ = false;
    bool fullScreenSettable_ = true;
    QRectF frameBeforeFullScreen_;
    bool closed_ = false;
    bool orderedOut_ = false; // closed_ too, but it may come back
    QSizeF minimumSize_{0, 0};
    QSizeF maximumSize_{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    bool ignoresWrites_ = false;
    double latency_ = 0;
    double writeDelay_ = 0;
    mutable std::vector<PendingWrite> pending_;
    QMap<QString, int> attributeErrors_;
    QMap<QString, int> writeCounts_;
    mutable QVariantMap row_; // the window server's, made again after a change
    mutable std::optional<RowStamp> rowStamp_;
};
