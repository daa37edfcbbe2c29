#include "platform/sim/SimSpaces.h"

#include "platform/sim/SimDesktop.h"

#include <algorithm>

quint64 SimSpaces::addSpace(quint32 display) {
    auto guard = desktop_.lock();
    return desktop_.displayLocked(display) ? addLocked(display, false) : 0;
}

QList<quint64> SimSpaces::spaces(quint32 display) const {
    auto guard = desktop_.lock();
    QList<quint64> ids;
    for (const Space &space : spaces_)
        if (space.display == display)
            ids.append(space.id);
    return ids;
}

quint64 SimSpaces::current(quint32 display) const {
    auto guard = desktop_.lock();
    return currentLocked(display);
}

quint32 SimSpaces::displayOf(quint64 space) const {
    auto guard = desktop_.lock();
    const Space *found = findLocked(space);
    return found ? found->display : 0;
}

bool SimSpaces::isFullScreen(quint64 space) const {
    auto guard = desktop_.lock();
    const Space *found = findLocked(space);
    return found && found->fullScreen;
}

void SimSpaces::switchTo(quint64 space) {
    auto guard = desktop_.lock();
    if (findLocked(space))
        makeCurrentLocked(space);
}

quint64 SimSpaces::spaceOf(quint32 window) const {
    auto guard = desktop_.lock();
    const SimWindow *found = desktop_.windowLocked(window);
    return found ? found->space_ : 0;
}

void SimSpaces::moveWindow(quint32 window, quint64 space) {
    auto guard = desktop_.lock();
    SimWindow *found = desktop_.windowLocked(window);
    if (found && (space == 0 || findLocked(space)))
        found->space_ = space;
}

void SimSpaces::setInEverySpace(quint32 window, bool every) {
    auto guard = desktop_.lock();
    if (SimWindow *found = desktop_.windowLocked(window))
        windowOpenedLocked(*found, every);
}

const SimSpaces::Space *SimSpaces::findLocked(quint64 id) const {
    auto it =
        std::find_if(spaces_.begin(), spaces_.end(), [id](const Space &space) { return space.id == id; });
    return it == spaces_.end() ? nullptr : &*it;
}

quint64 SimSpaces::currentLocked(quint32 display) const {
    auto it = current_.find(display);
    return it == current_.end() ? 0 : it->second;
}

quint64 SimSpaces::addLocked(quint32 display, bool fullScreen) {
    const quint64 id = nextSpace_++;
    spaces_.push_back(Space{id, display, fullScreen});
    return id;
}

void SimSpaces::makeCurrentLocked(quint64 space) {
    const Space *found = findLocked(space);
    if (!found || currentLocked(found->display) == space)
        return;
    current_[found->display] = space;
    desktop_.postLocked(&desktop_.workspaceCenter_, LYWorkspaceActiveSpaceDidChange, {});
}

quint32 SimSpaces::displayForFrameLocked(const QRectF &frame) const {
    QList<QRectF> bounds;
    for (const SimDisplay &display : desktop_.displays_)
        bounds << display.bounds;
    const qsizetype best = SimLargestOverlap(bounds, frame);
    return best < 0 ? desktop_.mainDisplay_ : desktop_.displays_[size_t(best)].id;
}

bool SimSpaces::inViewLocked(quint64 space) const {
    if (space == 0)
        return true;
    const Space *found = findLocked(space);
    return found && currentLocked(found->display) == space;
}

void SimSpaces::displayAddedLocked(quint32 display) {
    current_[display] = addLocked(display, false);
}

// The Spaces of an unplugged display go with it; its windows move to the
// current Space of the main display, as the system gathers them there.
void SimSpaces::displayRemovedLocked(quint32 display) {
    const quint64 gathering = currentLocked(desktop_.mainDisplay_);
    for (auto &[number, window] : desktop_.windows_) {
        const Space *space = findLocked(window->space_);
        if (space && space->display == display)
            window->space_ = gathering;
    }
    std::erase_if(spaces_, [display](const Space &space) { return space.display == display; });
    current_.erase(display);
}

void SimSpaces::windowOpenedLocked(SimWindow &window, bool everySpace) {
    window.space_ = everySpace ? 0 : currentLocked(displayForFrameLocked(window.frame_));
}

// A window dragged onto another display joins that display's current Space.
void SimSpaces::windowMovedLocked(const SimWindow &window) {
    const Space *space = findLocked(window.space_);
    if (!space || space->fullScreen)
        return;
    const quint32 display = displayForFrameLocked(window.frame_);
    if (display && display != space->display)
        window.space_ = currentLocked(display);
}

void SimSpaces::enterFullScreenLocked(SimWindow &window, quint32 display) {
    window.spaceBeforeFullScreen_ = window.space_;
    if (!display)
        return;
    window.space_ = addLocked(display, true);
    makeCurrentLocked(window.space_);
}

// The window returns to the Space it came from (or its display's first one),
// which becomes current again when the full-screen Space was current.
void SimSpaces::exitFullScreenLocked(SimWindow &window) {
    const Space *own = findLocked(window.space_);
    if (!own || !own->fullScreen)
        return;
    const quint32 display = own->display;
    const bool wasCurrent = currentLocked(display) == own->id;
    const quint64 fullScreenSpace = own->id;
    quint64 back = window.spaceBeforeFullScreen_;
    if (back && !findLocked(back))
        back = spaces(display).value(0);
    window.space_ = back;
    std::erase_if(spaces_, [fullScreenSpace](const Space &space) { return space.id == fullScreenSpace; });
    if (!wasCurrent)
        return;
    const Space *returned = findLocked(back);
    current_[display] = returned && returned->display == display ? back : spaces(display).value(0);
    desktop_.postLocked(&desktop_.workspaceCenter_, LYWorkspaceActiveSpaceDidChange, {});
}
