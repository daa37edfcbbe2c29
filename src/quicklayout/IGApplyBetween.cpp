/*
 * Drives a window to a target frame purely through the callbacks it is given. It first writes
 * position and size in an order chosen so that the steps in between fit a display where possible,
 * then reads the frame back until it agrees, a write is refused, or the reads or the time run out.
 * Refusals end the attempt at once and nothing is rolled back, so after false the window may stand
 * part way.
 */
#include "quicklayout/IGApplyBetween.h"

#include "platform/Accessibility.h"
#include "quicklayout/QLGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaximumReads = 17;
constexpr int kMaximumPushes = 6;
constexpr double kPause = 0.008;
constexpr double kDeadline = 0.12;
constexpr double kSlowDeadline = 0.45;

// A time-out does not say that the write failed, so it passes here and the later reads decide.
bool accepted(int error) {
    return error == LYAXErrorSuccess || error == LYAXErrorCannotComplete;
}

// Inside area grown by 1 point on every side; edges may touch.
bool fits(const QRectF &rect, const QRectF &area) {
    return rect.x() >= area.x() - 1 && rect.y() >= area.y() - 1 &&
           rect.x() + rect.width() <= area.x() + area.width() + 1 &&
           rect.y() + rect.height() <= area.y() + area.height() + 1;
}

double distance(const QSizeF &a, const QSizeF &b) {
    return std::abs(a.width() - b.width()) + std::abs(a.height() - b.height());
}

// The writes before verification; false when one was refused.
bool write(const QRectF &c, const QRectF &t, const QRectF &source, const QRectF &destination,
           const IGCallbacks &cb) {
    const bool move = !QLOriginAgrees(c, t);
    const bool resize = !QLSizeAgrees(c, t);
    const auto position = [&] { return accepted(cb.setPosition(t.x(), t.y())); };
    const auto size = [&] { return accepted(cb.setSize(t.width(), t.height())); };
    if (!move)
        return size();
    if (!resize)
        return position();
    const QRectF grownInPlace(c.x(), c.y(), t.width(), t.height());
    const QRectF movedAsIs(t.x(), t.y(), c.width(), c.height());
    // Shrinking to the smaller of each dimension comes first: going from 1000 x 500 to 600 x 900
    // passes through 600 x 500.
    if (!fits(grownInPlace, source) && !fits(movedAsIs, destination))
        return accepted(cb.setSize(std::min(c.width(), t.width()), std::min(c.height(), t.height()))) &&
               position() && size();
    if (fits(grownInPlace, destination) || !fits(movedAsIs, destination)) {
        // Kept apart from the return so that the position is still written when the size is
        // refused; the result is false all the same.
        const bool sized = size();
        return position() && sized;
    }
    // Reached when growing in place would leave the destination but the old size fits there. In an
    // area 1000 wide, a window at x 600 that is to become 800 wide at x 0 must move first.
    return position() && size();
}

} // namespace

bool IGApplyBetween(QRectF *last, const QRectF &current, const QRectF &target, const QRectF &source,
                    const QRectF &destination, const IGCallbacks &cb) {
    if (!QLUsableFrame(current) || !QLUsableFrame(target) || !QLUsableFrame(destination))
        return false;
    const auto report = [last](const QRectF &frame) {
        if (last)
            *last = frame;
    };
    // Reported before the first write, so a refused write still leaves a frame in *last. Unusable
    // input returned earlier and leaves *last alone.
    report(current);
    if (QLAgrees(current, target))
        return true;
    if (!write(current, target, source, destination, cb))
        return false;

    // The clock starts after the first writes, so their duration does not count against the
    // deadline.
    const double deadline = cb.now() + (cb.slow ? kSlowDeadline : kDeadline);
    const bool sameDisplay = source == destination;
    bool positionRewritten = false, sizeRewritten = false;
    int pushes = 0;
    QSizeF lastSize = current.size();
    for (int read = 0; read < kMaximumReads; ++read) {
        const QRectF frame = cb.read();
        report(frame);
        if (QLAgrees(frame, target))
            return true;
        const bool readable = QLUsableFrame(frame);
        if (readable && QLSizeAgrees(frame, target) && !QLOriginAgrees(frame, target) && !positionRewritten) {
            // The size took but the window moved back: place it once more.
            positionRewritten = true;
            if (!accepted(cb.setPosition(target.x(), target.y())))
                return false;
            // The next read follows without a pause, but it still uses up one of the allowed
            // reads.
            continue;
        }
        // A push needs the size error to have dropped by more than QLTolerance since the last
        // push. Towards 800 x 600, going from 500 x 500 to 600 x 550 cuts it from 400 to 250.
        // lastSize changes only on a push, so small gains add up over several reads.
        if (cb.slow && pushes < kMaximumPushes && readable && !QLSizeAgrees(frame, target) &&
            cb.now() < deadline &&
            distance(lastSize, target.size()) - distance(frame.size(), target.size()) > QLTolerance) {
            // Still converging: ask again for the size.
            ++pushes;
            lastSize = frame.size();
            if (!accepted(cb.setSize(target.width(), target.height())))
                return false;
            continue;
        }
        if (!sameDisplay && readable && QLOriginAgrees(frame, target) && !QLSizeAgrees(frame, target) &&
            !sizeRewritten) {
            // Arrived on the other display at its old size.
            sizeRewritten = true;
            if (!accepted(cb.setSize(target.width(), target.height())))
                return false;
            continue;
        }
        // Tested only after the frame was compared, so at least one read happens and a late but
        // matching frame still succeeds.
        if (cb.now() >= deadline)
            return false;
        cb.sleep(kPause);
    }
    return false;
}
