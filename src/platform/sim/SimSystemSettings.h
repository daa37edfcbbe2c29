#pragma once

#include "platform/sim/SimWindowPicture.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

class SimApplication;
class SimDesktop;
class SimWindow;

// The system's settings application on the simulated desktop, as far as the
// program sends people there: the privacy panes of Accessibility and of
// screen recording. Opening a pane's URL launches the application when it
// does not run (the world's own when it lists one, else the system's, named
// "系统设置") and shows the pane in its one window, named after the pane, in
// front: this program's row with the switch of its permission. The program's
// own windows are real windows over the simulated desktop, so the pane goes
// where they leave it in view. A click on the switch grants or withdraws the
// permission, as the user does on the Mac. Thread-safe like the desktop.
class SimSystemSettings {
  public:
    static inline const QString kScheme = QStringLiteral("x-apple.systempreferences:");
    static inline const QString kBundleID = QStringLiteral("com.apple.systempreferences");
    static constexpr QSizeF kPaneSize{480, 320};

    explicit SimSystemSettings(SimDesktop &desktop) : desktop_(desktop) {}

    // Opens the pane that a URL of kScheme names; false, opening nothing,
    // for a pane the simulation does not have.
    bool open(const QString &url);
    // A left click on a window at point (its own points from its top left);
    // true when it turned a pane's switch.
    bool click(quint32 window, const QPointF &point);

    // Where a window now at `current` goes: of its current frame, the middle
    // of `visible` and the places beside each frame to avoid, each moved
    // inside `visible`, the one that covers the least of those frames (the
    // first of equals, so a window in the clear stays).
    static QRectF placeClear(const QRectF &current, const QRectF &visible, const QList<QRectF> &avoid);

  private:
    friend class SimDesktop;
    friend struct SimWorldState;

    enum class Pane { Accessibility, ScreenRecording };

    // All below under the desktop's lock.
    // The row the window shows when it is the pane's.
    std::optional<SimPaneRow> rowLocked(quint32 window) const;
    bool allowedLocked() const;
    SimApplication &applicationLocked();
    SimWindow &windowLocked(SimApplication &app);
    QRectF mainVisibleLocked() const;
    QRectF placedLocked(const QRectF &frame) const;

    SimDesktop &desktop_;
    quint32 window_ = 0; // the pane's window; 0 before the first opening
    Pane pane_ = Pane::Accessibility;
};
