/*
 * Moves windows over to the main display when a display is unplugged. The constructor has to run
 * while that display is still known, since it records the display's usable area and the display
 * each window's frame lies on. joinSpacesLocked() then changes the Spaces and placeLocked() the
 * frames, in that order, because a full-screen window's frame is taken from the display of its new
 * Space.
 */
#include "platform/sim/SimWindowGathering.h"

#include "base/LYNotificationCenter.h"
#include "platform/OwnWindows.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimFinderDesktops.h"
#include "platform/sim/SimSpaces.h"

SimWindowGathering::SimWindowGathering(SimDesktop &desktop, quint32 unplugged)
    : desktop_(desktop), unplugged_(unplugged) {
    if (const SimDisplay *display = desktop_.displayLocked(unplugged))
        left_ = display->bounds.marginsRemoved(display->reserved);
    const SimSpaces &spaces = *desktop_.spaces_;
    for (quint32 number : desktop_.order_)
        if (!desktop_.finderDesktops_->holdsLocked(number)) {
            SimWindow *window = desktop_.windowLocked(number);
            placed_.emplace_back(window, spaces.displayForFrameLocked(window->frame_));
        }
    // Out of the order, yet they come back where they were.
    for (const auto &[number, window] : desktop_.windows_)
        if (window->orderedOut_)
            placed_.emplace_back(window.get(), spaces.displayForFrameLocked(window->frame_));
}

// A full-screen window's way back leads where the others went. Whatever else
// was in its Space (a panel of the program bound to it) goes where the
// others went too.
void SimWindowGathering::joinSpacesLocked() {
    SimSpaces &spaces = *desktop_.spaces_;
    const quint32 main = desktop_.mainDisplay_;
    const quint64 gathering = spaces.ordinaryLocked(main);
    for (auto &[number, window] : desktop_.windows_) {
        const SimSpaces::Space *space = spaces.findLocked(window->space_);
        if (!space || space->display != unplugged_)
            continue;
        // Only the window a full-screen Space was made for gets a new Space of its own; the rest
        // join the ordinary one.
        if (space->fullScreenWindow != number || !main) {
            spaces.moveLocked(*window, gathering);
            continue;
        }
        // A Space to return to is kept while it lies on a remaining display, and replaced when it
        // is gone or was on the unplugged one.
        if (const SimSpaces::Space *before = spaces.findLocked(window->spaceBeforeFullScreen_);
            !before || before->display == unplugged_)
            window->spaceBeforeFullScreen_ = gathering;
        spaces.moveLocked(*window, spaces.addLocked(main, number));
    }
}

void SimWindowGathering::placeLocked(const QPointF &shift) {
    const SimDisplay *main = desktop_.displayLocked(desktop_.mainDisplay_);
    if (!main)
        return;
    const QRectF gathering = main->bounds.marginsRemoved(main->reserved);
    for (const auto &[window, display] : placed_) {
        // Windows on the remaining displays need new coordinates only if the origin moved.
        if (display != unplugged_ && shift.isNull())
            continue;
        // Frames from the unplugged display are fitted from its old usable area into the main one.
        // Others are only translated: with a shift of (1440, 0), a frame at x 1500 goes to x 60.
        const auto moved = [&, display = display](const QRectF &frame) {
            return display == unplugged_ ? SimGatheredFrame(frame, left_, gathering)
                                         : frame.translated(-shift);
        };
        QRectF frame = moved(window->frame_);
        if (window->fullScreen_) {
            // The frame to return to moves by the same rule, while the current frame becomes the
            // full bounds of the display.
            window->frameBeforeFullScreen_ = moved(window->frameBeforeFullScreen_);
            if (const SimDisplay *filled =
                    desktop_.displayLocked(desktop_.spaces_->displayOf(window->space_)))
                frame = filled->bounds;
        }
        if (window->orderedOut_)
            window->frame_ = frame; // out of every list: nothing to tell
        else
            window->setFrame(frame);
        // The program's own windows are announced even when ordered out, although the window list
        // is told nothing of those.
        if (window->pid_ == desktop_.ownPID_)
            desktop_.postLocked(
                &LYNotificationCenter::defaultCenter(), LYOwnWindowMovedNotification,
                {{LYOwnWindowNumberKey, window->number()}, {LYOwnWindowFrameKey, window->frame()}});
    }
}
