/*
 * Answers the window-list queries and the hit test from the simulated desktop's state, each call
 * under the desktop's lock. Windows come in the desktop's front-to-back order; the Dock stands
 * outside that order, so both the list and the hit test slip it in ahead of the first window below
 * its level. Canned lists queued for a scope are used up before rows are derived. Derived window
 * rows come from rowLocked, which keeps the last row in the window and rebuilds it when its stamp
 * no longer matches.
 */
#include "platform/sim/SimWindowServer.h"

#include "platform/WindowServer.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimDock.h"

#include <utility>

namespace {

// Minimum edges inclusive, maximum edges exclusive, as a window covers pixels.
bool covers(const QRectF &frame, const QPointF &point) {
    // With windows spanning x from 0 to 100 and from 100 to 200, the point x = 100 belongs to the
    // second alone.
    return frame.left() <= point.x() && point.x() < frame.right() && frame.top() <= point.y() &&
           point.y() < frame.bottom();
}

} // namespace

QVariantList SimWindowServer::copyWindowList(LYWindowListScope scope, bool excludeDesktopElements) {
    auto guard = desktop_.lock();
    // A scope never queued gets an empty queue here and falls through to the derived rows.
    if (std::deque<QVariantList> &queued = canned_[scope]; !queued.empty()) {
        QVariantList rows = std::move(queued.front());
        queued.pop_front();
        return rows;
    }
    QVariantList rows;
    // The Dock's row stands in front of the windows below its level.
    std::optional<QVariantMap> dock = desktop_.dock_->windowRowLocked();
    for (quint32 number : desktop_.order_) {
        const SimWindow &window = *desktop_.windowLocked(number);
        // Tested before the filters below, so that even a window left out of the list fixes the
        // Dock's place. The exchange empties dock, which keeps its row from being added twice.
        if (dock && window.layer_ < LYDockWindowLevel)
            rows.append(*std::exchange(dock, std::nullopt));
        if (scope == LYWindowListScope::OnScreenOnly && !desktop_.onScreenLocked(window))
            continue;
        if (excludeDesktopElements && window.layer_ < 0)
            continue;
        rows.append(rowLocked(window));
    }
    // Still set when no window lies below the Dock's level, or there are no windows: the Dock then
    // comes last.
    if (dock)
        rows.append(*dock);
    return rows;
}

quint32 SimWindowServer::windowNumberAt(const QPointF &point) {
    auto guard = desktop_.lock();
    // The Dock's band stands in front of the windows below its level.
    bool dock = desktop_.dock_->windowRowLocked().has_value();
    // The exchange lets the Dock's frame be tested once at most; later calls give false, as do all
    // calls when the Dock has no row.
    const auto onDock = [&] {
        return std::exchange(dock, false) && covers(desktop_.dock_->windowFrameLocked(), point);
    };
    for (quint32 number : desktop_.order_) {
        const SimWindow &window = *desktop_.windowLocked(number);
        window.settleLocked();
        if (window.layer_ < LYDockWindowLevel && onDock())
            return SimDock::kWindowNumber;
        // A click-through window is passed over, so the point goes on to whatever lies behind it.
        if (desktop_.onScreenLocked(window) && !window.ignoresMouseEvents_ && covers(window.frame_, point))
            return number;
    }
    return onDock() ? SimDock::kWindowNumber : 0;
}

// Rows follow the order of the numbers asked for, on screen or not. Unknown numbers are skipped,
// so the answer may be shorter than the question.
QVariantList SimWindowServer::copyWindowInfo(const QList<quint32> &windowNumbers) {
    auto guard = desktop_.lock();
    QVariantList rows;
    for (quint32 number : windowNumbers)
        if (const SimWindow *window = desktop_.windowLocked(number))
            rows.append(rowLocked(*window));
        else if (number == SimDock::kWindowNumber)
            if (std::optional<QVariantMap> dock = desktop_.dock_->windowRowLocked())
                rows.append(*dock);
    return rows;
}

void SimWindowServer::answerNextList(LYWindowListScope scope, const QVariantList &rows) {
    auto guard = desktop_.lock();
    canned_[scope].push_back(rows);
}

QVariantMap SimWindowServer::rowLocked(const SimWindow &window) const {
    // Settled first, so that stamp and row both describe the settled window.
    window.settleLocked();
    // Everything a row holds moves the desktop's change count, but for the
    // sharing state and the permission, which the stamp holds as well; the
    // dimmer reads the rows several times a second while nothing changes.
    const SimWindow::RowStamp stamp{desktop_.changes_.load(std::memory_order_relaxed),
                                    desktop_.screenRecordingPermitted_, window.sharingState_};
    if (window.rowStamp_ == stamp)
        return window.row_;
    const SimApplication *app = desktop_.runningLocked(window.pid_);
    QVariantMap row{
        {LYWindowNumberKey, window.number_},
        {LYWindowOwnerPIDKey, window.pid_},
        {LYWindowLayerKey, window.layer_},
        {LYWindowAlphaKey, window.alpha_},
        {LYWindowSharingStateKey, window.sharingState_},
        {LYWindowBoundsKey, QVariantMap{{LYWindowBoundsXKey, window.frame_.x()},
                                        {LYWindowBoundsYKey, window.frame_.y()},
                                        {LYWindowBoundsWidthKey, window.frame_.width()},
                                        {LYWindowBoundsHeightKey, window.frame_.height()}}},
    };
    if (app)
        row.insert(LYWindowOwnerNameKey, app->name_);
    // The key is left out, not set to false, for a window that is off screen.
    if (desktop_.onScreenLocked(window))
        row.insert(LYWindowIsOnscreenKey, true);
    // Other applications' window names need the screen-recording permission.
    if (desktop_.screenRecordingPermitted_ || window.pid_ == desktop_.ownPID_)
        row.insert(LYWindowNameKey, window.title_);
    // Row and stamp must be stored together: a new stamp beside an old row would keep serving the
    // old one.
    window.row_ = row;
    window.rowStamp_ = stamp;
    return row;
}
