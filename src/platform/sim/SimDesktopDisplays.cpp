// The simulated desktop's displays: plugging, arranging and unplugging them.

#include "platform/sim/SimDesktop.h"

#include "platform/Displays.h"
#include "platform/WindowServerEvents.h"
#include "platform/sim/SimFinderDesktops.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimWindowGathering.h"

#include <algorithm>
#include <cmath>

// Keeps displays_ and the world that hangs on it in step while displays come, go and move. Each
// change runs under the lock, edits displays_ first, moves the global origin back to the main
// display's top left where positions or the main display may have changed, and ends in
// screenParametersChangedLocked, so the notice goes out when the arrangement is settled. Numbers
// are handed out in rising order and appended, which keeps displays_ sorted for the binary search
// in displayLocked. The first display added while there is no main one becomes main, and its
// bounds then move to (0, 0).
quint32 SimDesktop::addDisplay(const SimDisplaySpec &spec) {
    auto guard = lock();
    SimDisplay display;
    display.id = nextDisplay_++;
    // A generated UUID ends in the display's number as 12 hex digits: display 10 gets
    // 00000000000a.
    if (spec.hasUUID)
        display.uuid =
            spec.uuid.isEmpty()
                ? QStringLiteral("5A1D0000-0000-4000-8000-%1").arg(display.id, 12, 16, QLatin1Char('0'))
                : spec.uuid.toUpper();
    display.bounds = spec.bounds;
    display.rotation = spec.rotation;
    display.name = spec.name.isEmpty() ? QStringLiteral("Sim Display %1").arg(display.id) : spec.name;
    display.reserved = spec.reserved;
    display.backingScale = spec.backingScale;
    displays_.push_back(display);
    if (!mainDisplay_)
        mainDisplay_ = display.id;
    spaces_->displayAddedLocked(display.id);
    normalizeOriginLocked();
    screenParametersChangedLocked();
    return display.id;
}

void SimDesktop::removeDisplay(quint32 id) {
    auto guard = lock();
    // Built while the display is still listed: after the erase, displayLocked no longer finds it
    // or its bounds.
    SimWindowGathering gathering(*this, id);
    std::erase_if(displays_, [id](const SimDisplay &display) { return display.id == id; });
    for (SimDisplay &display : displays_)
        if (display.mirrorOf == id)
            display.mirrorOf = 0;
    // The new main display is the one connected longest, as displays_ is in connection order.
    if (mainDisplay_ == id)
        mainDisplay_ = displays_.empty() ? 0 : displays_.front().id;
    gathering.joinSpacesLocked();
    spaces_->displayRemovedLocked(id);
    spacesNoticeLocked(LYSpaceEventChanged);
    // The origin moves first, and the shift then goes to the windows. If display 2 at (1440, 0)
    // takes over as main, the shift is (1440, 0); if the main display stays, it is zero.
    gathering.placeLocked(normalizeOriginLocked());
    screenParametersChangedLocked();
}

void SimDesktop::moveDisplay(quint32 id, const QPointF &origin) {
    auto guard = lock();
    // Moving the main display really moves the others: put it at (100, 0), and a neighbour at
    // (1440, 0) ends at (1340, 0).
    if (SimDisplay *display = displayLocked(id))
        display->bounds.moveTopLeft(origin);
    normalizeOriginLocked();
    screenParametersChangedLocked();
}

void SimDesktop::rotateDisplay(quint32 id, double degrees) {
    auto guard = lock();
    SimDisplay *display = displayLocked(id);
    if (!display)
        return;
    // 90, 270 and -90 count as portrait, 0 and 180 do not, so going from 90 to 270 keeps the size.
    const bool wasPortrait = std::fmod(std::abs(display->rotation), 180.0) == 90.0;
    const bool isPortrait = std::fmod(std::abs(degrees), 180.0) == 90.0;
    if (wasPortrait != isPortrait)
        display->bounds.setSize(display->bounds.size().transposed());
    display->rotation = degrees;
    screenParametersChangedLocked();
}

void SimDesktop::mirrorDisplay(quint32 id, quint32 source) {
    auto guard = lock();
    if (SimDisplay *display = displayLocked(id))
        display->mirrorOf = source;
    screenParametersChangedLocked();
}

void SimDesktop::setMainDisplay(quint32 id) {
    auto guard = lock();
    // An unknown number must not become main, or normalizeOriginLocked would find no display to
    // measure from.
    if (!displayLocked(id))
        return;
    mainDisplay_ = id;
    normalizeOriginLocked();
    screenParametersChangedLocked();
}

void SimDesktop::renameDisplay(quint32 id, const QString &name) {
    auto guard = lock();
    if (SimDisplay *display = displayLocked(id))
        display->name = name;
    screenParametersChangedLocked();
}

quint32 SimDesktop::displayNamed(const QString &name) {
    auto guard = lock();
    auto it = std::find_if(displays_.begin(), displays_.end(),
                           [&name](const SimDisplay &display) { return display.name == name; });
    return it == displays_.end() ? 0 : it->id;
}

quint32 SimDesktop::displayWithUUID(const QString &uuid) {
    auto guard = lock();
    auto it = std::find_if(displays_.begin(), displays_.end(), [&uuid](const SimDisplay &display) {
        // Without the null check, an empty query would match a display that has no UUID.
        return !display.uuid.isNull() && display.uuid.compare(uuid, Qt::CaseInsensitive) == 0;
    });
    return it == displays_.end() ? 0 : it->id;
}

QString SimDesktop::displayName(quint32 id) {
    auto guard = lock();
    const SimDisplay *display = displayLocked(id);
    return display ? display->name : QString();
}

int SimDesktop::displayCount() {
    auto guard = lock();
    return int(displays_.size());
}

void SimDesktop::failDisplayConfiguration(SimDisplayStep step, int error) {
    auto guard = lock();
    displayErrors_[step] = error;
}

void SimDesktop::failActiveDisplayList(int error) {
    auto guard = lock();
    displayListError_ = error;
}

int SimDesktop::completedDisplayConfigurations() const {
    auto guard = lock();
    return completedConfigurations_;
}

// A lookup in a loop over the displays stays cheap however many there are.
SimDisplay *SimDesktop::displayLocked(quint32 id) {
    // The pointer returned points into displays_, so adding or removing a display invalidates it.
    auto it = std::lower_bound(displays_.begin(), displays_.end(), id,
                               [](const SimDisplay &display, quint32 id) { return display.id < id; });
    // The search stops at the first number not below id: with displays 1 and 3, asking for 2 lands
    // on 3.
    return it != displays_.end() && it->id == id ? &*it : nullptr;
}

// The main display defines the global origin: its top left is always (0, 0).
QPointF SimDesktop::normalizeOriginLocked() {
    SimDisplay *main = displayLocked(mainDisplay_);
    if (!main)
        return {};
    // Read before the loop, which moves the main display too.
    const QPointF shift = main->bounds.topLeft();
    for (SimDisplay &display : displays_)
        display.bounds.translate(-shift);
    return shift;
}

void SimDesktop::screenParametersChangedLocked() {
    finderDesktops_->matchLocked();
    changedLocked();
    postLocked(&LYNotificationCenter::defaultCenter(), LYScreenParametersDidChangeNotification, {});
}
