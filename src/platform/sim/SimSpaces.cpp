/*
 * Keeps the Spaces of each display and which window is in which, and answers the Spaces service
 * from that state or from canned values. Public methods take the desktop's lock and then use the
 * Locked helpers, which expect it held. Changes of membership go through moveLocked() when the
 * window server must hear of them, and changes of the current Space through setCurrentLocked(),
 * which posts nothing itself. Entering full screen adds a Space, moves the window in and shows it;
 * leaving undoes this in the reverse order, moving windows out before their Space is erased.
 */
#include "platform/sim/SimSpaces.h"

#include "platform/WindowServerEvents.h"
#include "platform/sim/SimDesktop.h"

#include <QVariantMap>
#include <algorithm>

namespace {

// The connection number the window server gives this process.
constexpr qint32 kConnection = 0x5a03;

} // namespace

quint64 SimSpaces::addSpace(quint32 display) {
    auto guard = desktop_.lock();
    return desktop_.displayLocked(display) ? addLocked(display) : 0;
}

QList<quint64> SimSpaces::spaces(quint32 display) const {
    auto guard = desktop_.lock();
    QList<quint64> ids;
    for (const Space &space : spaces_)
        if (space.display == display)
            ids.append(space.id);
    return ids;
}

QMap<quint32, QList<quint64>> SimSpaces::spacesByDisplay() const {
    auto guard = desktop_.lock();
    QMap<quint32, QList<quint64>> ids;
    for (const Space &space : spaces_)
        ids[space.display].append(space.id);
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
    return found && found->fullScreenWindow;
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
    // Space 0 has no entry in spaces_, so it is let through by itself; any other number must
    // exist, or the move is ignored.
    if (found && (space == 0 || findLocked(space)))
        moveLocked(*found, space);
}

// The caller must pass 0 or an existing Space, as nothing is checked here. A move to the Space the
// window is already in is still reported.
void SimSpaces::moveLocked(const SimWindow &window, quint64 space) {
    const quint64 left = window.space_;
    window.space_ = space;
    desktop_.spaceChangedLocked(window.number_, left, space);
}

void SimSpaces::setInEverySpace(quint32 window, bool every) {
    auto guard = desktop_.lock();
    // Turning it off does not bring back the Space the window was in before: it joins the ordinary
    // Space of the display its frame lies on. With no display that lookup gives 0, so the window
    // stays in every Space.
    if (SimWindow *found = desktop_.windowLocked(window))
        moveLocked(*found, every ? 0 : ordinaryLocked(displayForFrameLocked(found->frame_)));
}

const SimSpaces::Space *SimSpaces::findLocked(quint64 id) const {
    // The binary search needs spaces_ sorted by id. That holds because ids only grow, new Spaces
    // go at the end and erasing keeps the order. Ids start at 1, so 0 is never found. The pointer
    // returned is good only until spaces_ is added to or erased from.
    auto it = std::lower_bound(spaces_.begin(), spaces_.end(), id,
                               [](const Space &space, quint64 id) { return space.id < id; });
    return it != spaces_.end() && it->id == id ? &*it : nullptr;
}

quint64 SimSpaces::currentLocked(quint32 display) const {
    auto it = current_.find(display);
    return it == current_.end() ? 0 : it->second;
}

quint64 SimSpaces::ordinaryLocked(quint32 display) const {
    auto it = ordinary_.find(display);
    return it == ordinary_.end() ? 0 : it->second;
}

quint64 SimSpaces::addLocked(quint32 display, quint32 fullScreenWindow) {
    // Ids are not reused, so a number remembered for a removed Space cannot come to mean a newer
    // one. The new Space is not made current; that is left to the caller.
    const quint64 id = nextSpace_++;
    spaces_.push_back(
        Space{id, display, fullScreenWindow, fullScreenWindow ? LYSpaceTypeFullScreen : LYSpaceTypeDesktop});
    desktop_.spacesNoticeLocked(LYSpaceEventChanged);
    return id;
}

void SimSpaces::makeCurrentLocked(quint64 space) {
    const Space *found = findLocked(space);
    // Switching to the Space already current is not a change, so no notice goes out.
    if (!found || currentLocked(found->display) == space)
        return;
    setCurrentLocked(found->display, space);
    activeSpaceChangedLocked();
}

void SimSpaces::setCurrentLocked(quint32 display, quint64 space) {
    current_[display] = space;
    // A full-screen Space becomes current without replacing the ordinary one. With Space 1
    // ordinary and full-screen Space 3 shown, current_ holds 3 and ordinary_ still 1, so a window
    // opened now joins 1.
    if (const Space *found = findLocked(space); found && !found->fullScreenWindow)
        ordinary_[display] = space;
}

void SimSpaces::activeSpaceChangedLocked() {
    desktop_.spacesNoticeLocked(LYSpaceEventActiveChanged);
    desktop_.postLocked(&desktop_.workspaceCenter_, LYWorkspaceActiveSpaceDidChange, {});
}

quint32 SimSpaces::displayForFrameLocked(const QRectF &frame) const {
    QList<QRectF> bounds;
    for (const SimDisplay &display : desktop_.displays_)
        bounds << display.bounds;
    // The result is an index into bounds, which was filled in the order of displays_, so it serves
    // for both. A negative one means no display was chosen, and the main display stands in.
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
    // The first Space is ordinary, so it becomes both the current and the ordinary one. The window
    // server hears that Spaces changed, but no active-Space notice is posted.
    setCurrentLocked(display, addLocked(display));
}

void SimSpaces::displayRemovedLocked(quint32 display) {
    // Windows must have been moved off before this: one still naming an erased Space would be in
    // view nowhere. No notice is posted here.
    std::erase_if(spaces_, [display](const Space &space) { return space.display == display; });
    current_.erase(display);
    ordinary_.erase(display);
}

void SimSpaces::windowOpenedLocked(SimWindow &window, bool everySpace) {
    // The Space is set directly and only a join is reported, since a new window has no Space to
    // leave; moveLocked() would report a change from one.
    window.space_ = everySpace ? 0 : ordinaryLocked(displayForFrameLocked(window.frame_));
    desktop_.membershipNoticeLocked(LYWindowEventJoinedSpace, window.number_, window.space_);
}

// A window dragged onto another display joins that display's ordinary Space.
void SimSpaces::windowMovedLocked(const SimWindow &window) {
    // A window in every Space finds nothing here and stays so. Any window in a full-screen Space
    // stays too, not just the one that owns it.
    const Space *space = findLocked(window.space_);
    if (!space || space->fullScreenWindow)
        return;
    const quint32 display = displayForFrameLocked(window.frame_);
    // Displays are compared, not Spaces: a window in Space 1 that moves within its display stays
    // in 1, even when the display's ordinary Space is now 2.
    if (display && display != space->display)
        moveLocked(window, ordinaryLocked(display));
}

void SimSpaces::enterFullScreenLocked(SimWindow &window, quint32 display) {
    // Saved before the move overwrites space_, for exitFullScreenLocked() to return to.
    window.spaceBeforeFullScreen_ = window.space_;
    if (!display)
        return;
    // The new Space exists before the window joins it, and the window is in it before it is shown,
    // so the active-Space notice comes last.
    moveLocked(window, addLocked(display, window.number_));
    makeCurrentLocked(window.space_);
}

// The window returns to the Space it came from (or its display's first one),
// and whatever else was put in its Space goes along; that Space becomes
// current again when the full-screen Space was current.
void SimSpaces::exitFullScreenLocked(SimWindow &window) {
    const Space *own = findLocked(window.space_);
    // Only the owner ends a full-screen Space. For an ordinary window, or a panel that merely sits
    // in that Space, nothing happens.
    if (!own || own->fullScreenWindow != window.number_)
        return;
    // Copied out because own points into spaces_ and is no longer valid once the Space is erased
    // below.
    const quint32 display = own->display;
    const bool wasCurrent = currentLocked(display) == own->id;
    const quint64 fullScreenSpace = own->id;
    // A saved 0 means the window was in every Space and is kept. A saved Space that has gone is
    // replaced by the display's first one. spaces() takes the desktop's lock again while it is
    // already held, so that lock has to be re-entrant.
    quint64 back = window.spaceBeforeFullScreen_;
    if (back && !findLocked(back))
        back = spaces(display).value(0);
    const auto leave = [this, back](SimWindow &leaving) {
        if (leaving.closed_)
            leaving.space_ = back; // a closed window has left its Space already
        else
            moveLocked(leaving, back);
    };
    leave(window);
    // Whatever shares the Space follows the owner to the same place, closed windows included, so
    // none is left naming the Space about to be erased.
    for (const auto &[number, other] : desktop_.windows_)
        if (other->space_ == fullScreenSpace)
            leave(*other);
    std::erase_if(spaces_, [fullScreenSpace](const Space &space) { return space.id == fullScreenSpace; });
    desktop_.spacesNoticeLocked(LYSpaceEventChanged);
    if (!wasCurrent)
        return;
    const Space *returned = findLocked(back);
    // The Space returned to is shown only if it lies on this display. If the window came from
    // every Space, or from Space 5 on another display, this display shows its first remaining
    // Space instead. makeCurrentLocked() would not do here: it ignores a Space it can't find, and
    // current_ would go on naming the erased one.
    setCurrentLocked(display, returned && returned->display == display ? back : spaces(display).value(0));
    activeSpaceChangedLocked();
}

bool SimSpaces::available() {
    auto guard = desktop_.lock();
    return available_;
}

qint32 SimSpaces::mainConnection() {
    return available() ? kConnection : 0;
}

QVariant SimSpaces::copyManagedDisplaySpaces(qint32) {
    auto guard = desktop_.lock();
    if (!available_)
        return {};
    // The optional tells whether an answer was set, so a canned null is returned as null and does
    // not fall back to the live topology.
    return cannedTopology_ ? *cannedTopology_ : QVariant(liveTopologyLocked());
}

QVariant SimSpaces::copySpacesForWindows(qint32, int, const QList<quint32> &windows) {
    auto guard = desktop_.lock();
    if (!available_)
        return {};
    // Ids are gathered window by window and not merged: two windows in Space 3 give 3 twice.
    // Unknown windows add nothing, so the result may be an empty list, unlike the null of an
    // unavailable service.
    QVariantList ids;
    for (quint32 number : windows) {
        const SimWindow *window = desktop_.windowLocked(number);
        if (!window)
            continue;
        for (const Space &space : spaces_)
            if (window->space_ == 0 || window->space_ == space.id)
                ids.append(QVariant::fromValue(space.id));
    }
    return ids;
}

QVariant SimSpaces::copyWindowsWithOptionsAndTags(qint32, qint32, const QList<quint64> &spaces, int, quint64,
                                                  quint64) {
    auto guard = desktop_.lock();
    if (!available_)
        return {};
    QVariantList numbers;
    for (quint64 space : spaces) {
        auto canned = cannedWindows_.find(space);
        if (canned != cannedWindows_.end()) {
            // Asked about one Space, the canned value is returned untouched, so a test can answer
            // with something that isn't a list. Asked about several, the values are joined as
            // lists, and one that doesn't convert to a list adds nothing.
            if (spaces.size() == 1)
                return canned->second;
            numbers.append(canned->second.toList());
        } else {
            // A window in every Space is listed again for each live Space asked about.
            numbers.append(liveWindowsLocked(space));
        }
    }
    return numbers;
}

void SimSpaces::setAvailable(bool available) {
    auto guard = desktop_.lock();
    available_ = available;
}

// Only the type reported in the topology changes. Full-screen behaviour goes by fullScreenWindow,
// so isFullScreen() and the choice of ordinary Space are unaffected.
void SimSpaces::setSpaceType(quint64 space, int type) {
    auto guard = desktop_.lock();
    auto it = std::find_if(spaces_.begin(), spaces_.end(), [space](const Space &s) { return s.id == space; });
    if (it != spaces_.end())
        it->type = type;
}

void SimSpaces::answerTopology(std::optional<QVariant> topology) {
    auto guard = desktop_.lock();
    cannedTopology_ = std::move(topology);
}

void SimSpaces::answerWindows(quint64 space, std::optional<QVariant> windows) {
    auto guard = desktop_.lock();
    if (windows)
        cannedWindows_[space] = *windows;
    else
        cannedWindows_.erase(space);
}

QVariantMap SimSpaces::spaceMapLocked(const Space &space) const {
    return {{LYSpaceID64Key, QVariant::fromValue(space.id)},
            {LYSpaceManagedIDKey, QVariant::fromValue(space.id)},
            {LYSpaceTypeKey, space.type}};
}

QVariantList SimSpaces::liveTopologyLocked() const {
    QVariantList displays;
    for (const SimDisplay &display : desktop_.displays_) {
        // A mirroring display gets no entry of its own in the topology, though spaces() still
        // lists any Spaces it has.
        if (display.mirrorOf)
            continue;
        QVariantList spaces;
        const Space *current = findLocked(currentLocked(display.id));
        for (const Space &space : spaces_)
            if (space.display == display.id)
                spaces.append(spaceMapLocked(space));
        displays.append(QVariantMap{
            {LYSpacesDisplayIdentifierKey, display.uuid.isNull() ? QStringLiteral("Main") : display.uuid},
            {LYSpacesCurrentSpaceKey, current ? spaceMapLocked(*current) : QVariantMap()},
            {LYSpacesSpacesKey, spaces}});
    }
    return displays;
}

QVariantList SimSpaces::liveWindowsLocked(quint64 space) const {
    QVariantList numbers;
    // Without this check, an unknown Space would still list the windows that are in every Space.
    if (!findLocked(space))
        return numbers;
    for (quint32 number : desktop_.order_)
        if (const SimWindow *window = desktop_.windowLocked(number);
            window->space_ == 0 || window->space_ == space)
            numbers.append(number);
    return numbers;
}

void SimSpaces::addWindowsToSpaces(qint32, const QList<quint32> &windows, const QList<quint64> &spaces) {
    auto guard = desktop_.lock();
    // Counted before any refusal, so the spy also sees requests that are ignored and windows that
    // don't exist.
    for (quint32 number : windows)
        ++addRequests_[number];
    // The empty test must come before first(), which needs at least one element. An unknown first
    // Space ignores the whole request; the later ones are not tried.
    if (!available_ || refuseAdding_ || spaces.isEmpty() || !findLocked(spaces.first()))
        return;
    for (quint32 number : windows)
        if (SimWindow *window = desktop_.windowLocked(number); window && window->pid_ == desktop_.ownPID_)
            moveLocked(*window, spaces.first());
}

// A window of the simulation is in exactly one Space (or in all), which
// adding chose: there is no other Space to take it out of.
void SimSpaces::removeWindowsFromSpaces(qint32, const QList<quint32> &, const QList<quint64> &) {}

void SimSpaces::refuseAddingToSpaces(bool refuse) {
    auto guard = desktop_.lock();
    refuseAdding_ = refuse;
}

int SimSpaces::addRequests(quint32 window) const {
    auto guard = desktop_.lock();
    auto it = addRequests_.find(window);
    return it == addRequests_.end() ? 0 : it->second;
}
