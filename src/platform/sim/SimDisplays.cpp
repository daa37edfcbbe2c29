/*
 * Answers display queries from the simulated desktop's state and rearranges its displays by
 * transaction, each call taking the desktop's lock. A rearrangement begins a transaction, stages
 * origins under its number, then completes or cancels it. Staged origins stay apart from the
 * displays, so the queries show the old arrangement until completion. The desktop holds one open
 * transaction at a time, and its error settings can make single steps fail.
 */
#include "platform/sim/SimDisplays.h"

#include "platform/sim/SimDesktop.h"

#include <vector>

int SimDisplays::activeDisplayList(QList<quint32> *displays) {
    auto guard = desktop_.lock();
    // Cleared before the error check, so a failed call leaves an empty list and not the caller's
    // old entries.
    displays->clear();
    if (desktop_.displayListError_)
        return desktop_.displayListError_;
    if (!desktop_.mainDisplay_)
        return LYDisplayErrorSuccess;
    // The main display comes first wherever it stands in displays_; the others keep their order
    // there.
    displays->append(desktop_.mainDisplay_);
    for (const SimDisplay &display : desktop_.displays_)
        if (display.id != desktop_.mainDisplay_)
            displays->append(display.id);
    return LYDisplayErrorSuccess;
}

quint32 SimDisplays::mainDisplay() {
    auto guard = desktop_.lock();
    return desktop_.mainDisplay_;
}

QString SimDisplays::uuid(quint32 id) {
    auto guard = desktop_.lock();
    const SimDisplay *display = desktop_.displayLocked(id);
    return display ? display->uuid : QString();
}

QRectF SimDisplays::bounds(quint32 id) {
    auto guard = desktop_.lock();
    const SimDisplay *display = desktop_.displayLocked(id);
    return display ? display->bounds : QRectF();
}

double SimDisplays::rotation(quint32 id) {
    auto guard = desktop_.lock();
    const SimDisplay *display = desktop_.displayLocked(id);
    return display ? display->rotation : 0;
}

bool SimDisplays::isInMirrorSet(quint32 id) {
    auto guard = desktop_.lock();
    const SimDisplay *display = desktop_.displayLocked(id);
    if (!display)
        return false;
    // Both sides of a mirror count. If display 2 mirrors display 1, this is true for 1 and 2,
    // while mirrorsDisplay gives 1 for display 2 and 0 for display 1.
    if (display->mirrorOf)
        return true;
    for (const SimDisplay &other : desktop_.displays_)
        if (other.mirrorOf == id)
            return true;
    return false;
}

quint32 SimDisplays::mirrorsDisplay(quint32 id) {
    auto guard = desktop_.lock();
    const SimDisplay *display = desktop_.displayLocked(id);
    return display ? display->mirrorOf : 0;
}

// The toolkit flips y around the main display's height: its bottom-left
// corner is the toolkit's origin.
QList<LYScreen> SimDisplays::screens() {
    auto guard = desktop_.lock();
    QList<LYScreen> screens;
    const SimDisplay *main = desktop_.displayLocked(desktop_.mainDisplay_);
    if (!main)
        return screens;
    const double flip = main->bounds.height();
    const auto flipped = [flip](const QRectF &r) {
        // With a main display 900 high, a display from y 0 to 1080 gets the toolkit y 900 - 1080 =
        // -180, and the main display itself gets 0.
        return QRectF(r.x(), flip - r.bottom(), r.width(), r.height());
    };
    std::vector<const SimDisplay *> order{main};
    for (const SimDisplay &display : desktop_.displays_)
        if (display.id != main->id)
            order.push_back(&display);
    for (const SimDisplay *display : order) {
        // A mirroring display gets no screen of its own, and that holds for the main display too.
        if (display->mirrorOf)
            continue;
        LYScreen screen;
        screen.frame = flipped(display->bounds);
        // The margins are given with y down, so they must come off before the flip; otherwise the
        // menu bar's strip would be taken from the bottom.
        screen.visibleFrame = flipped(display->bounds.marginsRemoved(display->reserved));
        screen.number = QVariant::fromValue(display->id);
        screen.localizedName = display->name;
        screen.backingScale = display->backingScale;
        screens.append(screen);
    }
    return screens;
}

int SimDisplays::beginConfiguration(quint64 *transaction) {
    auto guard = desktop_.lock();
    if (int error = desktop_.displayErrors_[SimDisplayStep::Begin])
        return error;
    // Beginning again replaces a transaction still open: its staged origins are dropped and its
    // number is refused from then on.
    desktop_.openTransaction_ = desktop_.nextTransaction_++;
    desktop_.configuredOrigins_.clear();
    *transaction = desktop_.openTransaction_;
    return LYDisplayErrorSuccess;
}

int SimDisplays::configureOrigin(quint64 transaction, quint32 display, qint32 x, qint32 y) {
    auto guard = desktop_.lock();
    // openTransaction_ is 0 while none is open, so without the first test a transaction number of
    // 0 would match.
    if (!transaction || transaction != desktop_.openTransaction_ || !desktop_.displayLocked(display))
        return LYDisplayErrorIllegalArgument;
    if (int error = desktop_.displayErrors_[SimDisplayStep::ConfigureOrigin])
        return error;
    desktop_.configuredOrigins_[display] = QPointF(x, y);
    return LYDisplayErrorSuccess;
}

int SimDisplays::cancelConfiguration(quint64 transaction) {
    auto guard = desktop_.lock();
    if (!transaction || transaction != desktop_.openTransaction_)
        return LYDisplayErrorIllegalArgument;
    // A failed cancel leaves the transaction open with its origins, unlike a failed completion,
    // which closes it.
    if (int error = desktop_.displayErrors_[SimDisplayStep::Cancel])
        return error;
    desktop_.openTransaction_ = 0;
    desktop_.configuredOrigins_.clear();
    return LYDisplayErrorSuccess;
}

// The display that lands at (0, 0) becomes main; with none there the main
// display keeps its role and the arrangement shifts to put it at the origin.
int SimDisplays::completeConfiguration(quint64 transaction, LYDisplayConfigureScope) {
    auto guard = desktop_.lock();
    if (!transaction || transaction != desktop_.openTransaction_)
        return LYDisplayErrorIllegalArgument;
    if (int error = desktop_.displayErrors_[SimDisplayStep::Complete]) {
        desktop_.openTransaction_ = 0;
        desktop_.configuredOrigins_.clear();
        return error;
    }
    for (const auto &[id, origin] : desktop_.configuredOrigins_) {
        SimDisplay *display = desktop_.displayLocked(id);
        // A display may have gone since its origin was staged; the rest are still moved.
        if (!display)
            continue;
        display->bounds.moveTopLeft(origin);
        if (origin == QPointF(0, 0))
            desktop_.mainDisplay_ = id;
    }
    desktop_.openTransaction_ = 0;
    desktop_.configuredOrigins_.clear();
    ++desktop_.completedConfigurations_;
    // Must follow the loop, because the shift depends on which display is main by then.
    desktop_.normalizeOriginLocked();
    desktop_.screenParametersChangedLocked();
    return LYDisplayErrorSuccess;
}
