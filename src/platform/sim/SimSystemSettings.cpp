/*
 * Simulates a settings application whose one window shows a permission pane with a switch. open()
 * maps the URL to a pane, finds or launches the application, finds or makes its window, moves that
 * window clear of the program's own windows and brings it forward. window_ and pane_, set on that
 * path, tell click() and rowLocked() which window is the pane and which permission it stands for.
 * The permissions themselves live in the desktop, so the switch shown and the state the program
 * sees cannot drift apart.
 */
#include "platform/sim/SimSystemSettings.h"

#include "base/LYCoveredArea.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimOwnWindows.h"
#include "platform/sim/SimWorkspace.h"

#include <QUrl>
#include <algorithm>

namespace {

// The panes by the anchor their URLs end in, and the names their windows bear.
struct PaneName {
    QString anchor, title;
};
// The order counts: open() takes the first entry for Accessibility and any other for screen
// recording, so a further pane needs a change there too.
const PaneName kPanes[] = {
    {QStringLiteral("Privacy_Accessibility"), QStringLiteral("辅助功能")},
    {QStringLiteral("Privacy_ScreenCapture"), QStringLiteral("屏幕录制")},
};

const SimApplicationSpec kSystemSpec{.bundleID = SimSystemSettings::kBundleID,
                                     .name = QStringLiteral("系统设置"),
                                     .path = QStringLiteral("/System/Applications/System Settings.app"),
                                     .color = QColor(0x82, 0x82, 0x82)};

// The part of `frame` inside `area`, moved as little as it takes; a frame
// larger than the area keeps its top left corner in it.
QRectF movedInside(QRectF frame, const QRectF &area) {
    // The far edge is applied first and the near edge last, so the near edge wins. In an area from
    // 0 to 1000, a frame 480 wide at 900 moves to 520; one 1200 wide gets min(left, -200) and then
    // 0.
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height())));
    return frame;
}

} // namespace

bool SimSystemSettings::open(const QString &url) {
    // The pane's name is what follows the question mark in the URL, so the query must equal an
    // anchor exactly; the scheme is tested separately below.
    const QString anchor = QUrl(url).query();
    const auto pane = std::find_if(std::begin(kPanes), std::end(kPanes),
                                   [&](const PaneName &name) { return name.anchor == anchor; });
    if (!url.startsWith(kScheme) || pane == std::end(kPanes))
        return false;
    auto guard = desktop_.lock();
    pane_ = pane == std::begin(kPanes) ? Pane::Accessibility : Pane::ScreenRecording;
    SimApplication &app = applicationLocked();
    SimWindow &window = windowLocked(app);
    window.setTitle(pane->title);
    window.setMinimized(false);
    // Placed at every opening, not just the first, because the program's windows may have moved
    // since. The window's size is kept.
    window.setFrame(placedLocked(window.frame()));
    window.raise();
    desktop_.activateLocked(app);
    desktop_.changedLocked();
    return true;
}

bool SimSystemSettings::click(quint32 window, const QPointF &point) {
    auto guard = desktop_.lock();
    const SimWindow *clicked = desktop_.windowLocked(window);
    // A window_ of 0 means no pane was ever opened, so a click on number 0 must not match it. The
    // switch's frame is worked out from the window's size alone, in the same coordinates as point.
    if (!window_ || window != window_ || !clicked ||
        !SimPaneSwitchFrame(clicked->frame().size()).contains(point))
        return false;
    if (pane_ == Pane::Accessibility)
        desktop_.setAccessibilityTrusted(!desktop_.trusted_);
    else
        desktop_.setScreenRecordingPermitted(!desktop_.screenRecordingPermitted_);
    return true;
}

// Example: visible is 1000 by 800 at the origin, current 480 by 320 at (100, 100), and one window
// of 600 by 400 at (0, 0) is to be avoided. Staying covers 480 x 300 = 144000, the middle at (260,
// 240) covers 54400, and the right side, pushed back from 612 to 520, covers 25600. Below, at (0,
// 412), nothing is covered, so that place wins.
QRectF SimSystemSettings::placeClear(const QRectF &current, const QRectF &visible,
                                     const QList<QRectF> &avoid) {
    constexpr double gap = 12;
    QList<QRectF> places{current,
                         QRectF(visible.center() - current.center() + current.topLeft(), current.size())};
    for (const QRectF &other : avoid) {
        const QSizeF size = current.size();
        places << QRectF(QPointF(other.left() - gap - size.width(), other.top()), size)
               << QRectF(QPointF(other.right() + gap, other.top()), size)
               << QRectF(QPointF(other.left(), other.bottom() + gap), size)
               << QRectF(QPointF(other.left(), other.top() - gap - size.height()), size);
    }
    QRectF best;
    // Negative stands for "no place tried yet", so the first place is taken whatever it covers.
    // The strict comparison after it keeps the earlier of two equal places.
    double least = -1;
    for (const QRectF &place : places) {
        const QRectF inside = movedInside(place, visible);
        if (const double area = LYCoveredArea(inside, avoid); least < 0 || area < least) {
            least = area;
            best = inside;
        }
    }
    return best;
}

std::optional<SimPaneRow> SimSystemSettings::rowLocked(quint32 window) const {
    if (!window_ || window != window_)
        return std::nullopt;
    const SimApplication *own = desktop_.runningLocked(desktop_.ownPID_);
    // When the program's own application is not running in the simulation, the row keeps its
    // switch but has an empty name and an invalid colour.
    return SimPaneRow{own ? own->name_ : QString(), own ? own->color_ : QColor(), allowedLocked()};
}

bool SimSystemSettings::allowedLocked() const {
    return pane_ == Pane::Accessibility ? desktop_.trusted_.load() : desktop_.screenRecordingPermitted_;
}

// The running application, else the world's launched, else the system's.
SimApplication &SimSystemSettings::applicationLocked() {
    if (SimApplication *running = desktop_.runningLocked(kBundleID))
        return *running;
    SimWorkspace &workspace = *desktop_.workspace_;
    if (const QString path = workspace.urlForApplication(kBundleID); !path.isEmpty()) {
        workspace.openApplication(path, {});
        // Looked up again rather than assumed: if the launch leaves no such application running,
        // the built-in one below is started instead.
        if (SimApplication *launched = desktop_.runningLocked(kBundleID))
            return *launched;
    }
    return desktop_.launchApplication(kSystemSpec);
}

// The pane's window while it is open; else the application's first open
// window, made the pane's size about its centre; else a new one in the middle
// of the main display.
SimWindow &SimSystemSettings::windowLocked(SimApplication &app) {
    SimWindow *window = desktop_.windowLocked(window_);
    // The pid test catches a window left from an earlier run of the application, which must not
    // serve as the new run's pane.
    if (!window || window->isClosed() || window->pid() != app.pid()) {
        window = nullptr;
        for (quint32 number : app.windows_)
            if (SimWindow *open = desktop_.windowLocked(number); open && !open->isClosed()) {
                window = open;
                break;
            }
        QRectF frame(QPointF(), kPaneSize);
        // Without a display the visible frame is empty and its centre is (0, 0), so a new window
        // is centred on the origin.
        frame.moveCenter(window ? window->frame().center() : mainVisibleLocked().center());
        if (window)
            window->setFrame(frame);
        else
            window = &app.addWindow({.frame = frame});
    }
    window_ = window->number();
    return *window;
}

// The main display's visible frame; empty without a display.
QRectF SimSystemSettings::mainVisibleLocked() const {
    const SimDisplay *main = desktop_.displayLocked(desktop_.mainDisplay_);
    return main ? main->bounds.marginsRemoved(main->reserved) : QRectF();
}

// In the main display's visible frame, clear of the program's own windows
// other than panels and shades where there is room.
QRectF SimSystemSettings::placedLocked(const QRectF &frame) const {
    const QRectF visible = mainVisibleLocked();
    // With no visible area there is nothing to move the window into, so it keeps its frame.
    if (visible.isEmpty())
        return frame;
    QList<QRectF> avoid;
    for (const LYOwnWindow &own : desktop_.ownWindows_->windows())
        if (!own.panel && !own.minimized && !own.shade.isValid())
            avoid << own.frame;
    return placeClear(frame, visible, avoid);
}
