/*
 * Holds one window's state and turns changes to it into window notices, a new window order, a new
 * focus or a new Space. Public methods that touch changing state take the desktop's lock, then
 * work on the fields or call the Locked helpers, which expect it to be held. A frame changes
 * directly through setFrame(), or through writeFrameLocked(), which applies the size limits and
 * may queue the write until it is due. Closing and ordering out share leaveLocked(), and only an
 * ordered-out window can be opened again.
 */
#include "platform/sim/SimWindow.h"

#include "base/Dispatch.h"
#include "platform/WindowServerEvents.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimSpaces.h"

#include <algorithm>

SimWindow::SimWindow(SimDesktop &desktop, qint32 pid, quint32 number, const SimWindowSpec &spec)
    : desktop_(desktop), pid_(pid), number_(number), role_(spec.role), subrole_(spec.subrole),
      title_(spec.title), document_(spec.document), identifier_(spec.identifier), frame_(spec.frame),
      layer_(spec.layer), alpha_(spec.alpha), accessible_(spec.accessible), sharingState_(spec.sharingState),
      ignoresMouseEvents_(spec.ignoresMouseEvents), closeButton_(spec.closeButton),
      hidesWithApplication_(spec.hidesWithApplication), colorSpace_(spec.colorSpace), sheetOf_(spec.sheetOf) {
}

LYAXElement SimWindow::element() const {
    return SimAccessibility::windowElementFor(pid_, number_);
}

QRectF SimWindow::frame() const {
    auto guard = desktop_.lock();
    settleLocked();
    return frame_;
}

void SimWindow::setFrame(const QRectF &frame) {
    auto guard = desktop_.lock();
    // Late writes still queued are dropped; otherwise an older one could land afterwards and
    // overwrite the frame set here.
    pending_.clear();
    const QRectF before = frame_;
    frame_ = frame;
    frameChangedLocked(before);
}

void SimWindow::setTitle(const QString &title) {
    auto guard = desktop_.lock();
    if (title_ != title)
        desktop_.changedLocked();
    title_ = title;
}

void SimWindow::setMinimized(bool minimized) {
    auto guard = desktop_.lock();
    setMinimizedLocked(minimized);
}

void SimWindow::setMinimizedLocked(bool minimized) {
    if (minimized_ == minimized)
        return;
    minimized_ = minimized;
    // A closed or ordered-out window keeps the new state without a notice, since it has left the
    // lists.
    if (!closed_)
        desktop_.windowNoticeLocked(minimized ? LYWindowEventHidden : LYWindowEventShown, number_);
}

void SimWindow::setFullScreen(bool fullScreen) {
    auto guard = desktop_.lock();
    desktop_.setFullScreenLocked(*this, fullScreen);
}

bool SimWindow::isMinimized() const {
    auto guard = desktop_.lock();
    return minimized_;
}

bool SimWindow::isFullScreen() const {
    auto guard = desktop_.lock();
    return fullScreen_;
}

bool SimWindow::isClosed() const {
    auto guard = desktop_.lock();
    return closed_;
}

void SimWindow::raise() {
    auto guard = desktop_.lock();
    if (closed_)
        return;
    desktop_.bringToFrontLocked(number_);
    if (SimApplication *app = desktop_.runningLocked(pid_))
        desktop_.focusLocked(*app, number_);
}

// An ordered-out window closing for good is out of every list already:
// nothing is told.
void SimWindow::close() {
    auto guard = desktop_.lock();
    // Clearing the flag makes the closing final, because orderIn() then does nothing. An
    // ordered-out window has closed_ set already, so leaveLocked() does not run a second time.
    orderedOut_ = false;
    if (!closed_)
        leaveLocked(LYWindowEventClosed);
}

void SimWindow::orderOut() {
    auto guard = desktop_.lock();
    if (closed_)
        return;
    leaveLocked(LYWindowEventHidden);
    // leaveLocked() has set closed_ just as for a real close; this flag alone marks the window as
    // one that orderIn() may bring back.
    orderedOut_ = true;
}

void SimWindow::orderIn(const SimWindowSpec &spec) {
    auto guard = desktop_.lock();
    if (!orderedOut_)
        return;
    closed_ = orderedOut_ = false;
    // Writes queued before the window left must not move it away from the frame given here.
    pending_.clear();
    title_ = spec.title;
    frame_ = spec.frame;
    layer_ = spec.layer;
    alpha_ = spec.alpha;
    accessible_ = spec.accessible;
    ignoresMouseEvents_ = spec.ignoresMouseEvents;
    hidesWithApplication_ = spec.hidesWithApplication;
    desktop_.windowOpenedLocked(*this, spec.everySpace, LYWindowEventShown);
}

bool SimWindow::isOrderedOut() const {
    auto guard = desktop_.lock();
    return orderedOut_;
}

void SimWindow::leaveLocked(quint32 notice) {
    closed_ = true;
    // Taken out of the order before the focus passes on, so the search below cannot pick this
    // window again.
    std::erase(desktop_.order_, number_);
    desktop_.orderIndexStale_ = true;
    desktop_.spaces_->exitFullScreenLocked(*this);
    desktop_.windowNoticeLocked(notice, number_);
    desktop_.membershipNoticeLocked(LYWindowEventLeftSpace, number_, space_);
    SimApplication *app = desktop_.runningLocked(pid_);
    if (!app)
        return;
    if (app->focusedWindow_ != number_) {
        if (app->mainWindow_ == number_) // while the desktop has the focus: it keeps it
            desktop_.focusLocked(*app, app->focusedWindow_);
        return;
    }
    // The first accessible window of the same application in the order gets the focus, and 0
    // stands for none. With the order 7, 9, 12, where 7 belongs to another application and 9 is
    // not accessible, the focus goes to 12.
    auto next = std::find_if(desktop_.order_.begin(), desktop_.order_.end(), [this](quint32 number) {
        const SimWindow *window = desktop_.windowLocked(number);
        return window->pid_ == pid_ && window->accessible_;
    });
    desktop_.focusLocked(*app, next == desktop_.order_.end() ? 0 : *next);
}

int SimWindow::level() const {
    auto guard = desktop_.lock();
    return layer_;
}

void SimWindow::setLevel(int level) {
    auto guard = desktop_.lock();
    if (layer_ != level)
        desktop_.changedLocked();
    layer_ = level;
    // Runs for an unchanged level too, so setting the same level again still brings the window to
    // the front of it.
    if (!closed_)
        desktop_.bringToFrontLocked(number_);
}

void SimWindow::setAlpha(double alpha) {
    auto guard = desktop_.lock();
    if (alpha_ != alpha)
        desktop_.changedLocked();
    alpha_ = alpha;
}

void SimWindow::setSharingState(int state) {
    auto guard = desktop_.lock();
    sharingState_ = state;
}

void SimWindow::setIgnoresMouseEvents(bool ignores) {
    auto guard = desktop_.lock();
    if (ignoresMouseEvents_ != ignores)
        desktop_.changedLocked();
    ignoresMouseEvents_ = ignores;
}

void SimWindow::setColorSpace(const QColorSpace &space) {
    auto guard = desktop_.lock();
    colorSpace_ = space;
}

void SimWindow::setMinimumSize(const QSizeF &size) {
    auto guard = desktop_.lock();
    minimumSize_ = size;
}

void SimWindow::setMaximumSize(const QSizeF &size) {
    auto guard = desktop_.lock();
    maximumSize_ = size;
}

void SimWindow::setIgnoresWrites(bool ignores) {
    auto guard = desktop_.lock();
    ignoresWrites_ = ignores;
}

void SimWindow::setLatency(double seconds) {
    auto guard = desktop_.lock();
    latency_ = seconds;
}

void SimWindow::setWriteDelay(double seconds) {
    auto guard = desktop_.lock();
    writeDelay_ = seconds;
}

void SimWindow::setAttributeError(const QString &attribute, int error) {
    auto guard = desktop_.lock();
    if (error)
        attributeErrors_[attribute] = error;
    else
        attributeErrors_.remove(attribute);
}

void SimWindow::setFullScreenSettable(bool settable) {
    auto guard = desktop_.lock();
    fullScreenSettable_ = settable;
}

int SimWindow::writeCount(const QString &attribute) const {
    auto guard = desktop_.lock();
    return writeCounts_.value(attribute);
}

// Late writes land lazily: whoever looks at the frame first applies the ones
// that are due, so no timer is needed and virtual time decides.
void SimWindow::settleLocked() const {
    const double now = LYUptime();
    // The whole queue is searched, because a delay shortened between two writes leaves it out of
    // due order. The partition is stable, so due writes land in the order they were made: with due
    // times 5, 9 and 6 and the clock at 7, the first and third are applied and the second stays.
    auto due = std::stable_partition(pending_.begin(), pending_.end(),
                                     [now](const PendingWrite &write) { return write.due <= now; });
    if (due == pending_.begin())
        return;
    // Taken once for the whole batch, so several writes landing together give at most one moved
    // and one resized notice.
    const QRectF before = frame_;
    for (auto it = pending_.begin(); it != due; ++it) {
        if (it->position)
            frame_.moveTopLeft(*it->position);
        if (it->size)
            frame_.setSize(*it->size);
    }
    // Removed before the change is told, so a frame read in the course of that finds no write left
    // to apply twice.
    pending_.erase(pending_.begin(), due);
    frameChangedLocked(before);
}

void SimWindow::geometryNoticeLocked(const QRectF &before) const {
    if (closed_)
        return;
    // Position and size are compared apart: going from 800 by 600 to 900 by 600 at the same
    // top-left corner tells only of a resize.
    if (frame_.topLeft() != before.topLeft())
        desktop_.windowNoticeLocked(LYWindowEventMoved, number_);
    if (frame_.size() != before.size())
        desktop_.windowNoticeLocked(LYWindowEventResized, number_);
}

void SimWindow::frameChangedLocked(const QRectF &before) const {
    // The notices depend on a real change and an open window, while the Spaces are told on each
    // call.
    geometryNoticeLocked(before);
    desktop_.spaces_->windowMovedLocked(*this);
}

// Each side is limited alone. With a minimum width of 200 and a maximum of 100, a request for 150
// becomes 100 and then 200. Under the default limits only a negative side changes, to 0.
QSizeF SimWindow::constrainedLocked(const QSizeF &size) const {
    // The minimum wins over the maximum, as with applications that enforce both.
    return QSizeF(std::max(minimumSize_.width(), std::min(size.width(), maximumSize_.width())),
                  std::max(minimumSize_.height(), std::min(size.height(), maximumSize_.height())));
}

void SimWindow::writeFrameLocked(std::optional<QPointF> position, std::optional<QSizeF> size) {
    if (ignoresWrites_)
        return;
    // Limits apply when the write is made, not when it lands, so changing them later leaves a
    // queued write as it is.
    if (size)
        size = constrainedLocked(*size);
    if (writeDelay_ > 0) {
        pending_.push_back(PendingWrite{LYUptime() + writeDelay_, position, size});
        return;
    }
    // Reached with writes still queued when the delay was set back to 0. Those already due go in
    // first, so this newer write wins over them; the others stay queued and land on top of it
    // later.
    settleLocked();
    const QRectF before = frame_;
    if (position)
        frame_.moveTopLeft(*position);
    if (size)
        frame_.setSize(*size);
    frameChangedLocked(before);
}
