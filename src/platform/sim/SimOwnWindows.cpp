/*
 * Keeps two views of each window: the program's last description in windows_, and the SimWindow in
 * the simulated desktop. windowShown() makes or brings back the world's window and returns its
 * number, by which the later calls find both. Hiding keeps the record so that the number can
 * return; closing erases it. The window lists check the records against the world, which may have
 * closed or moved a window by itself. The counters stand apart and survive closing.
 */
#include "platform/sim/SimOwnWindows.h"

#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimSpaces.h"

// A panel of ours never takes focus and is no Accessibility window of the
// program: it is shown without activating anything. It is no document window
// either, so it stays when the program hides, as an overlay does.
quint32 SimOwnWindows::windowShown(const LYOwnWindow &window) {
    SimWindowSpec spec;
    spec.title = window.title;
    spec.frame = window.frame;
    spec.layer = window.level;
    spec.alpha = window.alpha;
    spec.accessible = !window.panel;
    spec.everySpace = window.collectionBehavior & LYWindowCollectionCanJoinAllSpaces;
    spec.ignoresMouseEvents = window.ignoresMouseEvents;
    spec.hidesWithApplication = !window.panel;
    // Back under the number it kept; a number the world closed meanwhile is void.
    SimWindow *shown = nullptr;
    if (const auto kept = windows_.find(window.number); kept != windows_.end()) {
        // Only an ordered-out window is taken up again; otherwise the record goes, and addWindow()
        // below supplies a new window.
        if (kept->second.world->isOrderedOut())
            shown = kept->second.world;
        else
            windows_.erase(kept);
    }
    if (shown)
        shown->orderIn(spec);
    else
        shown = &desktop_.ownApplication().addWindow(spec);
    shown->setMinimized(window.minimized);
    Record &record = windows_[shown->number()] = {window, shown};
    // The number passed in may differ; the record must carry the world's, since windows() hands it
    // out.
    record.window.number = shown->number();
    ++counts_[record.window.number].shown;
    ++totals_.shown;
    return record.window.number;
}

// World and record are updated separately, as desktop_.window() gives none for an ordered-out
// window while its record remains; the write is counted in either case.
void SimOwnWindows::windowMoved(quint32 number, const QRectF &frame) {
    ++counts_[number].frameWrites;
    if (SimWindow *window = desktop_.window(number))
        window->setFrame(frame);
    if (auto it = windows_.find(number); it != windows_.end())
        it->second.window.frame = frame;
}

void SimOwnWindows::windowMinimized(quint32 number, bool minimized) {
    if (SimWindow *window = desktop_.window(number))
        window->setMinimized(minimized);
    if (auto it = windows_.find(number); it != windows_.end())
        it->second.window.minimized = minimized;
}

void SimOwnWindows::windowChanged(quint32 number, const LYOwnWindow &window) {
    auto it = windows_.find(number);
    SimWindow *shown = desktop_.window(number);
    if (it == windows_.end() || !shown)
        return;
    LYOwnWindow &record = it->second.window;
    shown->setTitle(window.title);
    // Only on a real change: setLevel() also moves the window to the front of its band, which
    // orderFront() relies on, so writing the same level would reorder windows.
    if (window.level != record.level) {
        ++counts_[number].levelWrites;
        shown->setLevel(window.level);
    }
    shown->setAlpha(window.alpha);
    shown->setIgnoresMouseEvents(window.ignoresMouseEvents);
    const bool everySpace = window.collectionBehavior & LYWindowCollectionCanJoinAllSpaces;
    if (everySpace != bool(record.collectionBehavior & LYWindowCollectionCanJoinAllSpaces))
        desktop_.spaces().setInEverySpace(number, everySpace);
    // Copied last, because the comparisons above need the old values. Frame and minimized state
    // are not taken over here; windowMoved() and windowMinimized() carry them.
    record.title = window.title;
    record.level = window.level;
    record.alpha = window.alpha;
    record.collectionBehavior = window.collectionBehavior;
    record.ignoresMouseEvents = window.ignoresMouseEvents;
    record.shade = window.shade;
}

// Counted before the check; a number without a record answers false and does not reach the
// desktop.
bool SimOwnWindows::orderBelow(quint32 number, quint32 relativeTo) {
    ++counts_[number].orderBelow;
    ++totals_.orderBelow;
    return windows_.contains(number) && desktop_.orderWindowBelow(number, relativeTo);
}

void SimOwnWindows::orderFront(quint32 number) {
    ++counts_[number].orderFront;
    ++totals_.orderFront;
    if (windows_.contains(number))
        if (SimWindow *window = desktop_.window(number))
            window->setLevel(window->level()); // to the front of its band
}

SimOwnWindows::Counts SimOwnWindows::counts(quint32 number) const {
    auto it = counts_.find(number);
    return it == counts_.end() ? Counts{} : it->second;
}

void SimOwnWindows::windowHidden(quint32 number) {
    ++counts_[number].orderOut;
    ++totals_.orderOut;
    // Goes through the record's own pointer, and keeps the record for windowShown() to find.
    if (auto it = windows_.find(number); it != windows_.end())
        it->second.world->orderOut();
}

void SimOwnWindows::windowClosed(quint32 number) {
    if (auto it = windows_.find(number); it != windows_.end()) {
        it->second.world->close();
        windows_.erase(it);
    }
}

// Each where the world has it: the window server moves a window of a display
// that went away before the program's window follows.
QList<LYOwnWindow> SimOwnWindows::windows() const {
    QList<LYOwnWindow> shown;
    for (const auto &[number, record] : windows_)
        if (const SimWindow *world = desktop_.window(number)) { // not ordered out, nor closed meanwhile
            shown << record.window;
            shown.last().frame = world->frame();
        }
    return shown;
}

// Unlike windows(), this includes ordered-out windows, as they keep their numbers; ones the world
// has closed are left out.
QList<quint32> SimOwnWindows::windowNumbers() const {
    QList<quint32> numbers;
    for (const auto &[number, record] : windows_)
        if (desktop_.window(number) || record.world->isOrderedOut())
            numbers << number;
    return numbers;
}

void SimOwnWindows::setActivationPolicy(LYActivationPolicy policy) {
    desktop_.ownApplication().setActivationPolicy(policy);
}
