/*
 * Holds one simulated world in memory: displays, applications, windows and their front-to-back
 * order, which the simulated services read and change. Calls that touch this world take lock() and
 * then work through helpers whose names end in Locked and which count on the guard being held. A
 * change is counted through changedLocked() and told in two ways: notification-center notices are
 * queued for the main queue by postLocked(), while window and Space events go straight to the
 * window server's event service. Applications and windows that are gone keep their records with a
 * flag set, so lookups must go through runningLocked() and windowLocked(), which filter them out.
 */
#include "platform/sim/SimDesktop.h"

#include "base/Dispatch.h"
#include "platform/WindowServer.h"
#include "platform/WindowServerEvents.h"
#include "platform/sim/SimAXObserver.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimAutomation.h"
#include "platform/sim/SimBundles.h"
#include "platform/sim/SimCompositor.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimLoginItem.h"
#include "platform/sim/SimMediaRemote.h"
#include "platform/sim/SimOwnWindows.h"
#include "platform/sim/SimPreferences.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimSession.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimSystemSettings.h"
#include "platform/sim/SimSystemSwitcher.h"
#include "platform/sim/SimTrackpad.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWindowServerEvents.h"
#include "platform/sim/SimWorkspace.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

SimDesktop::SimDesktop()
    : accessibility_(std::make_unique<SimAccessibility>(*this)), alerts_(std::make_unique<SimAlerts>()),
      bundles_(std::make_unique<SimBundles>()), displaysService_(std::make_unique<SimDisplays>(*this)),
      dock_(std::make_unique<SimDock>(*this)), eventTap_(std::make_unique<SimEventTap>()),
      hotKeys_(std::make_unique<SimHotKeys>()), loginItem_(std::make_unique<SimLoginItem>()),
      ownWindows_(std::make_unique<SimOwnWindows>(*this)), preferences_(std::make_unique<SimPreferences>()),
      screenCapture_(std::make_unique<SimScreenCapture>(*this)), session_(std::make_unique<SimSession>()),
      spaces_(std::make_unique<SimSpaces>(*this)), trackpad_(std::make_unique<SimTrackpad>()),
      windowServer_(std::make_unique<SimWindowServer>(*this)),
      windowServerEvents_(std::make_unique<SimWindowServerEvents>()),
      workspace_(std::make_unique<SimWorkspace>(*this)) {
    automation_ = std::make_unique<SimAutomation>(*this);
    compositor_ = std::make_unique<SimCompositor>();
    http_ = std::make_unique<SimHttpClient>();
    mediaRemote_ = std::make_unique<SimMediaRemote>();
    systemSettings_ = std::make_unique<SimSystemSettings>(*this);
    ownPID_ = qint32(QCoreApplication::applicationPid());
    // The program itself is entered under its real process id without launchApplication(), so no
    // launch notice is posted and no bundle is installed for it.
    applications_.push_back(std::make_unique<SimApplication>(
        *this, ownPID_,
        SimApplicationSpec{.bundleID = QStringLiteral("local.lanye.mac"),
                           .name = QStringLiteral("岚页"),
                           .path = QStringLiteral("/Applications/岚页.app"),
                           .launchDate = LYWallTime(),
                           .activationPolicy = LYActivationPolicy::Accessory}));
    byPID_[ownPID_] = applications_.back().get();
    byBundleID_.insert(QStringLiteral("local.lanye.mac"), applications_.back().get());
    // The system's switcher, then the hot keys, see the key events that the taps let through.
    systemSwitcher_ = std::make_unique<SimSystemSwitcher>();
    eventTap_->setHotKeyRoute(
        [keys = hotKeys_.get(), system = systemSwitcher_.get()](const InputEvent &event) {
            // An event that the switcher takes does not reach the hot keys, as || stops at the
            // first true.
            return system->take(event) || keys->keyEvent(event);
        });
    eventTap_->setOwnWindowRoute([this](const InputEvent &event) { return ownWindowReceives(event); });
    eventTap_->setPointerObserver([this](const std::optional<QPointF> &location) {
        auto guard = lock();
        dock_->pointerMovedLocked(location);
    });
}

quint64 SimDesktop::changeCount() const {
    // Adds the counts that some services keep themselves to the desktop's own. Relaxed order is
    // enough for a number that is compared with an earlier reading; it does not make other data
    // visible to the reading thread.
    return changes_.load(std::memory_order_relaxed) + eventTap_->changeCount() + hotKeys_->changeCount() +
           session_->changeCount() + mediaRemote_->changeCount();
}

// Keys go to the frontmost application, pointer events to the front window under the pointer.
bool SimDesktop::ownWindowReceives(const InputEvent &event) {
    auto guard = lock();
    // frontmostLocked() may first carry out an activation that has become due, so a key goes to
    // the application that is in front by now.
    if (event.type == LYEventKeyDown || event.type == LYEventKeyUp || event.type == LYEventFlagsChanged)
        return frontmostLocked() == ownPID_;
    // order_ runs from front to back and the first window hit decides: another application's
    // window covering one of ours makes the answer false. Windows that ignore the mouse are looked
    // through.
    for (quint32 number : order_) {
        const SimWindow &window = *windowLocked(number);
        if (!window.ignoresMouseEvents_ && onScreenLocked(window) && window.frame_.contains(event.location))
            return window.pid_ == ownPID_;
    }
    return false;
}

// The capture service's answers read the rest of the world on their own
// thread: it goes first.
SimDesktop::~SimDesktop() {
    screenCapture_.reset();
}

// The pointers stay owned by the desktop, so the struct must not be used after it is gone. The
// system settings and the system's switcher are not in it; they are reached through their own
// accessors.
LYPlatformServices SimDesktop::services() {
    LYPlatformServices services;
    services.accessibility = accessibility_.get();
    services.alerts = alerts_.get();
    services.bundles = bundles_.get();
    services.compositor = compositor_.get();
    services.displays = displaysService_.get();
    services.eventTap = eventTap_.get();
    services.hotKeys = hotKeys_.get();
    services.loginItem = loginItem_.get();
    services.ownWindows = ownWindows_.get();
    services.preferences = preferences_.get();
    services.screenCapture = screenCapture_.get();
    services.session = session_.get();
    services.trackpad = trackpad_.get();
    services.spaces = spaces_.get();
    services.windowServer = windowServer_.get();
    services.windowServerEvents = windowServerEvents_.get();
    services.workspace = workspace_.get();
    services.automation = automation_.get();
    services.http = http_.get();
    services.mediaRemote = mediaRemote_.get();
    return services;
}

SimMediaRemote &SimDesktop::mediaRemote() {
    return *mediaRemote_;
}

SimAutomation &SimDesktop::automation() {
    return *automation_;
}

SimHttpClient &SimDesktop::http() {
    return *http_;
}

SimAlerts &SimDesktop::alerts() {
    return *alerts_;
}

SimLoginItem &SimDesktop::loginItem() {
    return *loginItem_;
}

SimWorkspace &SimDesktop::workspace() {
    return *workspace_;
}

SimBundles &SimDesktop::bundles() {
    return *bundles_;
}

SimSystemSwitcher &SimDesktop::systemSwitcher() {
    return *systemSwitcher_;
}

SimEventTap &SimDesktop::eventTap() {
    return *eventTap_;
}

SimSession &SimDesktop::session() {
    return *session_;
}

SimHotKeys &SimDesktop::hotKeys() {
    return *hotKeys_;
}

SimPreferences &SimDesktop::preferences() {
    return *preferences_;
}

SimSpaces &SimDesktop::spaces() {
    return *spaces_;
}

SimOwnWindows &SimDesktop::ownWindows() {
    return *ownWindows_;
}

SimSystemSettings &SimDesktop::systemSettings() {
    return *systemSettings_;
}

SimCompositor &SimDesktop::compositor() {
    return *compositor_;
}

void SimDesktop::setReduceMotion(bool on) {
    auto guard = lock();
    if (session_->reduceMotion() == on)
        return;
    session_->setReduceMotion(on);
    postLocked(&workspaceCenter_, LYWorkspaceAccessibilityDisplayOptionsDidChange, {});
}

// Puts number directly behind relativeTo: with the order 5, 8, 3, placing 3 below 5 gives 5, 3, 8.
// Window levels play no part here, unlike in bringToFrontLocked(). A closed or unknown window, or
// one placed below itself, gives false.
bool SimDesktop::orderWindowBelow(quint32 number, quint32 relativeTo) {
    auto guard = lock();
    if (number == relativeTo || !windowLocked(number) || !windowLocked(relativeTo))
        return false;
    // Already in place counts as success, but without a reorder event or a change.
    if (orderIndexLocked(number) == orderIndexLocked(relativeTo) + 1)
        return true;
    // The erase comes before the search, as it would invalidate the position found for relativeTo.
    std::erase(order_, number);
    order_.insert(std::find(order_.begin(), order_.end(), relativeTo) + 1, number);
    orderChangedLocked(number);
    return true;
}

SimScreenCapture &SimDesktop::screenCapture() {
    return *screenCapture_;
}

SimDock &SimDesktop::dock() {
    return *dock_;
}

SimTrackpad &SimDesktop::trackpad() {
    return *trackpad_;
}

SimWindowServer &SimDesktop::windowServer() {
    return *windowServer_;
}

SimWindowServerEvents &SimDesktop::windowServerEvents() {
    return *windowServerEvents_;
}

// ---- displays

quint32 SimDesktop::addDisplay(const SimDisplaySpec &spec) {
    auto guard = lock();
    SimDisplay display;
    // Ids only grow and displays are appended, which keeps displays_ sorted by id for the binary
    // search in displayLocked().
    display.id = nextDisplay_++;
    // Without a given UUID one is made from the id as twelve hex digits, so display 10 ends in
    // 00000000000a. A display that is to have none keeps a null string, which displayWithUUID()
    // skips.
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
    // The first display becomes the main one, as does the first one added after the last was
    // removed.
    if (!mainDisplay_)
        mainDisplay_ = display.id;
    spaces_->displayAddedLocked(display.id);
    normalizeOriginLocked();
    screenParametersChangedLocked();
    return display.id;
}

void SimDesktop::removeDisplay(quint32 id) {
    auto guard = lock();
    const SimDisplay *unplugged = displayLocked(id);
    // The usable area is copied now, since the pointer is no longer good after the erase below.
    const QRectF left = unplugged ? unplugged->bounds.marginsRemoved(unplugged->reserved) : QRectF();
    // Which display holds which window has to be noted while the display is still there;
    // afterwards the same question would be answered from the remaining displays.
    const std::vector<std::pair<SimWindow *, quint32>> placed = windowDisplaysLocked();
    std::erase_if(displays_, [id](const SimDisplay &display) { return display.id == id; });
    // Displays that mirrored the removed one stand on their own again; 0 means no mirroring.
    for (SimDisplay &display : displays_)
        if (display.mirrorOf == id)
            display.mirrorOf = 0;
    // The lowest remaining id takes over as main, because displays_ is sorted by id.
    if (mainDisplay_ == id)
        mainDisplay_ = displays_.empty() ? 0 : displays_.front().id;
    spaces_->displayRemovedLocked(id);
    spacesNoticeLocked(LYSpaceEventChanged);
    // The shift is zero unless the main display changed. Windows are rehomed after it, when the
    // display bounds are already in the new coordinates.
    const QPointF shift = normalizeOriginLocked();
    rehomeWindowsLocked(placed, id, left, shift);
    screenParametersChangedLocked();
}

void SimDesktop::moveDisplay(quint32 id, const QPointF &origin) {
    auto guard = lock();
    if (SimDisplay *display = displayLocked(id))
        display->bounds.moveTopLeft(origin);
    // Moving the main display ends up moving the others the opposite way: with a second display at
    // (1920, 0), moving the main one to (100, 0) leaves it at (0, 0) and puts the second at (1820,
    // 0).
    normalizeOriginLocked();
    screenParametersChangedLocked();
}

void SimDesktop::rotateDisplay(quint32 id, double degrees) {
    auto guard = lock();
    SimDisplay *display = displayLocked(id);
    if (!display)
        return;
    // 90, 270 and -90 degrees count as portrait. Going from 0 to 90 turns 1920x1080 into
    // 1080x1920, while going from 90 to 270 keeps the size.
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
    // Names need not be unique; the display with the lowest id wins, and 0 means that none
    // matched.
    auto it = std::find_if(displays_.begin(), displays_.end(),
                           [&name](const SimDisplay &display) { return display.name == name; });
    return it == displays_.end() ? 0 : it->id;
}

quint32 SimDesktop::displayWithUUID(const QString &uuid) {
    auto guard = lock();
    auto it = std::find_if(displays_.begin(), displays_.end(), [&uuid](const SimDisplay &display) {
        // The null check matters because a null string compares equal to an empty one, so an empty
        // query would otherwise find a display without a UUID.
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
    // Needs displays_ sorted by id. The pointer leads into the container, so it must not be kept
    // across adding or removing a display.
    auto it = std::lower_bound(displays_.begin(), displays_.end(), id,
                               [](const SimDisplay &display, quint32 id) { return display.id < id; });
    return it != displays_.end() && it->id == id ? &*it : nullptr;
}

// The main display defines the global origin: its top left is always (0, 0).
QPointF SimDesktop::normalizeOriginLocked() {
    SimDisplay *main = displayLocked(mainDisplay_);
    if (!main)
        return {};
    // Taken as a copy because the loop moves the main display too. With the main display at (1920,
    // 0) the shift is (1920, 0), and one that was at (0, 0) goes to (-1920, 0).
    const QPointF shift = main->bounds.topLeft();
    for (SimDisplay &display : displays_)
        display.bounds.translate(-shift);
    return shift;
}

std::vector<std::pair<SimWindow *, quint32>> SimDesktop::windowDisplaysLocked() const {
    std::vector<std::pair<SimWindow *, quint32>> placed;
    for (quint32 number : order_) {
        SimWindow *window = windowLocked(number);
        // The Finder's desktop windows are left out; finderDesktopsLocked() closes or refits them
        // along with their displays.
        const bool desktopWindow = std::ranges::any_of(
            finderDesktops_, [number](const auto &entry) { return entry.second == number; });
        if (!desktopWindow)
            placed.emplace_back(window, spaces_->displayForFrameLocked(window->frame()));
    }
    // Out of the order, yet they come back where they were.
    for (const auto &[number, window] : windows_)
        if (window->orderedOut_)
            placed.emplace_back(window.get(), spaces_->displayForFrameLocked(window->frame_));
    return placed;
}

// The origin moved by shift when the main display went. The program's own
// windows are real windows that follow their records here on the notice.
void SimDesktop::rehomeWindowsLocked(const std::vector<std::pair<SimWindow *, quint32>> &placed,
                                     quint32 unplugged, const QRectF &left, const QPointF &shift) {
    // With no display left there is nowhere to gather the windows, so they keep their frames.
    const SimDisplay *main = displayLocked(mainDisplay_);
    if (!main)
        return;
    const QRectF gathering = main->bounds.marginsRemoved(main->reserved);
    for (const auto &[window, display] : placed) {
        // A window on a remaining display needs a new frame only when the origin moved.
        if (display != unplugged && shift.isNull())
            continue;
        const auto moved = [&, display = display](const QRectF &frame) {
            // left is in the coordinates from before the shift and gathering in those after it. A
            // window that stays on its display just follows the origin: at (2000, 100) with a
            // shift of (1920, 0) it goes to (80, 100).
            return display == unplugged ? SimGatheredFrame(frame, left, gathering) : frame.translated(-shift);
        };
        QRectF frame = moved(window->frame_);
        // Both frames of a full-screen window need care: the saved one is moved so that leaving
        // full screen lands in the right place, and the current one fills the display that its
        // Space belongs to now. This relies on spaces_ having been told of the removal, as
        // removeDisplay() does first.
        if (window->fullScreen_) {
            window->frameBeforeFullScreen_ = moved(window->frameBeforeFullScreen_);
            if (const SimDisplay *filled = displayLocked(spaces_->displayOf(window->space_)))
                frame = filled->bounds;
        }
        if (window->orderedOut_)
            window->frame_ = frame; // out of every list: nothing to tell
        else
            window->setFrame(frame);
        if (window->pid_ == ownPID_)
            postLocked(&LYNotificationCenter::defaultCenter(), LYOwnWindowMovedNotification,
                       {{LYOwnWindowNumberKey, window->number()}, {LYOwnWindowFrameKey, window->frame()}});
    }
}

void SimDesktop::screenParametersChangedLocked() {
    // The Finder's desktop windows are fitted before the notice is queued, so its receivers find
    // them matching the displays.
    finderDesktopsLocked();
    changedLocked();
    postLocked(&LYNotificationCenter::defaultCenter(), LYScreenParametersDidChangeNotification, {});
}

// ---- notices

void SimDesktop::setNoticesMuted(bool muted) {
    auto guard = lock();
    noticesMuted_ = muted;
}

void SimDesktop::postLocked(LYNotificationCenter *center, const QString &name, const QVariantMap &userInfo) {
    // Muting counts at the time of posting; notices already queued still go out.
    if (noticesMuted_)
        return;
    // Queued instead of posted here, so receivers do not run inside the caller's locked section.
    // The center may be the desktop's own workspaceCenter_, which is why the block checks that the
    // desktop is still alive.
    LYMainAsync([alive = std::weak_ptr<int>(alive_), center, name, userInfo] {
        if (alive.lock())
            center->post(name, nullptr, userInfo);
    });
}

void SimDesktop::postApplicationNoticeLocked(const QString &name, const SimApplication &app) {
    postLocked(
        &workspaceCenter_, name,
        {{LYWorkspaceApplicationPIDKey, app.pid_}, {LYWorkspaceApplicationBundleIDKey, app.bundleID_}});
}

// ---- applications and windows

SimApplication &SimDesktop::launchApplication(const SimApplicationSpec &spec) {
    auto guard = lock();
    // A simulated application must not get the program's real process id, since byPID_ holds one
    // application for each id.
    if (nextPID_ == ownPID_)
        ++nextPID_;
    SimApplicationSpec filled = spec;
    // An application named Foo without a path lives at /Applications/Foo.app.
    if (filled.path.isEmpty())
        filled.path = QStringLiteral("/Applications/%1.app").arg(spec.name);
    if (!filled.launchDate && filled.hasLaunchDate)
        filled.launchDate = LYWallTime();
    // The bundle is installed before the launch notice is queued, so a receiver can look it up.
    bundles_->install(filled.path, filled.bundleID, filled.name);
    applications_.push_back(std::make_unique<SimApplication>(*this, nextPID_++, filled));
    ++applicationChanges_;
    changedLocked();
    SimApplication &app = *applications_.back();
    byPID_[app.pid_] = &app;
    // The first running application with a bundle identifier answers for it; a second one is
    // reached by its process id until terminateLocked() passes the identifier on.
    if (!byBundleID_.contains(app.bundleID_))
        byBundleID_.insert(app.bundleID_, &app);
    if (app.bundleID_ == kFinderBundleID)
        finderDesktopsLocked();
    // An application that is still launching gets no notice here.
    if (app.finishedLaunching_)
        postApplicationNoticeLocked(LYWorkspaceDidLaunchApplication, app);
    return app;
}

SimApplication &SimDesktop::ownApplication() {
    auto guard = lock();
    // The dereference relies on the program's own record, entered by the constructor, not being
    // marked terminated.
    return *runningLocked(ownPID_);
}

SimApplication *SimDesktop::application(qint32 pid) {
    auto guard = lock();
    return runningLocked(pid);
}

SimWindow *SimDesktop::window(quint32 number) {
    auto guard = lock();
    return windowLocked(number);
}

qint32 SimDesktop::frontmostPID() {
    auto guard = lock();
    return frontmostLocked();
}

std::optional<SimWindowLook> SimDesktop::windowLook(quint32 number) {
    auto guard = lock();
    const SimWindow *window = windowLocked(number);
    if (!window)
        return std::nullopt;
    window->settleLocked();
    const SimApplication *app = runningLocked(window->pid_);
    return SimWindowLook{.color = app ? app->color_ : QColor(),
                         .title = window->title_,
                         .size = window->frame_.size(),
                         .colorSpace = window->colorSpace_,
                         .paneRow = systemSettings_->rowLocked(number)};
}

double SimDesktop::windowBackingScale(quint32 number) {
    auto guard = lock();
    const SimWindow *window = windowLocked(number);
    // An unknown or closed window gets a scale of 2, as does one for which no display is found.
    if (!window)
        return 2;
    window->settleLocked();
    const SimDisplay *display = displayLocked(spaces_->displayForFrameLocked(window->frame_));
    return display ? display->backingScale : 2;
}

QList<quint32> SimDesktop::windowOrder() const {
    auto guard = lock();
    return QList<quint32>(order_.begin(), order_.end());
}

SimApplication *SimDesktop::runningLocked(qint32 pid) const {
    auto it = byPID_.find(pid);
    // byPID_ keeps entries of terminated applications, so the flag has to be checked here. The
    // lookup by bundle identifier needs no such check, because terminateLocked() takes the entry
    // out.
    return it == byPID_.end() || it->second->terminated_ ? nullptr : it->second;
}

SimApplication *SimDesktop::runningLocked(const QString &bundleID) const {
    return byBundleID_.value(bundleID);
}

SimWindow *SimDesktop::windowLocked(quint32 number) const {
    auto it = windows_.find(number);
    // A closed window keeps its record in windows_ but counts as missing for callers.
    return it == windows_.end() || it->second->closed_ ? nullptr : it->second.get();
}

bool SimDesktop::onScreenLocked(const SimWindow &window) const {
    const SimApplication *app = runningLocked(window.pid_);
    // Hiding an application takes away only the windows that hide with it, so the Finder's desktop
    // windows stay on screen. Being ordered out is not tested here.
    return !window.minimized_ && app && (!app->hidden_ || !window.hidesWithApplication_) &&
           spaces_->inViewLocked(window.space_);
}

// Moves a window to the front of its own level, behind those on higher levels. With A on level 3
// in front of B and C on level 0, raising C gives A, C, B. The number must have a record, or at()
// throws.
void SimDesktop::bringToFrontLocked(quint32 number) {
    const int level = windows_.at(number)->layer_;
    const auto above = [this, level](quint32 other) { return windows_.at(other)->layer_ > level; };
    if (const auto at = std::find(order_.begin(), order_.end(), number); at != order_.end()) {
        // When only higher levels are in front, neither an event nor a change is recorded.
        if (std::all_of(order_.begin(), at, above))
            return; // already in front of its band
        order_.erase(at);
    }
    order_.insert(std::find_if_not(order_.begin(), order_.end(), above), number);
    orderChangedLocked(number);
}

// The window gets its Space and its place in the order before it takes the focus. It becomes its
// application's focused window without bringing that application to the front; windows below level
// 0 and those that are not accessible leave the focus alone.
void SimDesktop::windowOpenedLocked(SimWindow &window, bool everySpace, quint32 notice) {
    windowNoticeLocked(notice, window.number_);
    spaces_->windowOpenedLocked(window, everySpace);
    bringToFrontLocked(window.number_);
    if (SimApplication *app = runningLocked(window.pid_); app && window.accessible_ && window.layer_ >= 0)
        focusLocked(*app, window.number_);
}

// Keeps one desktop window of the Finder for each display while the Finder runs. The first pass
// drops entries whose window, owner or display is gone, and the second refits or adds windows, so
// it is fine to call after any change of displays or when the Finder starts.
void SimDesktop::finderDesktopsLocked() {
    SimApplication *finder = runningLocked(kFinderBundleID);
    for (auto it = finderDesktops_.begin(); it != finderDesktops_.end();) {
        SimWindow *window = windowLocked(it->second);
        if (finder && window && window->pid_ == finder->pid_ && displayLocked(it->first)) {
            ++it;
            continue;
        }
        if (window)
            window->close();
        it = finderDesktops_.erase(it);
    }
    if (!finder)
        return;
    for (const SimDisplay &display : displays_) {
        // The strip reserved at the top is left out: a 1920x1080 display at (0, 0) with 24
        // reserved there gives a window at (0, 24) of 1920x1056.
        const QRectF frame = display.bounds.adjusted(0, display.reserved.top(), 0, 0);
        if (auto it = finderDesktops_.find(display.id); it != finderDesktops_.end()) {
            // The first pass removed entries with closed windows, so the window can be used
            // unchecked. Its frame is set only if it differs, which avoids needless changes.
            if (SimWindow *window = windowLocked(it->second); window->frame_ != frame)
                window->setFrame(frame);
            continue;
        }
        finderDesktops_[display.id] = finder
                                          ->addWindow({.frame = frame,
                                                       .role = QStringLiteral("AXScrollArea"),
                                                       .subrole = QString(),
                                                       .layer = LYDesktopIconWindowLevel,
                                                       .everySpace = true,
                                                       .closeButton = false,
                                                       .hidesWithApplication = false})
                                          .number();
    }
}

void SimDesktop::pressDesktop(quint32 number) {
    auto guard = lock();
    SimWindow *window = windowLocked(number);
    SimApplication *app = window ? runningLocked(window->pid_) : nullptr;
    // Only windows below level 0 are handled; a press on an ordinary window's number does nothing.
    if (!app || window->layer_ >= 0)
        return;
    bringToFrontLocked(number);
    focusLocked(*app, number);
    // takeFrontLocked() and not makeFrontmostLocked(), which would also raise the application's
    // main window over the others.
    takeFrontLocked(*app);
}

void SimDesktop::orderChangedLocked(quint32 number) {
    // Code that changes order_ has to mark the index stale, or orderIndexLocked() goes on
    // answering with old positions.
    orderIndexStale_ = true;
    windowNoticeLocked(LYWindowEventReordered, number);
}

std::size_t SimDesktop::orderIndexLocked(quint32 window) const {
    // The index is rebuilt on the first lookup after a change, so a run of changes costs one
    // rebuild and a run of lookups stays cheap.
    if (orderIndexStale_) {
        orderIndex_.clear();
        for (std::size_t i = 0; i < order_.size(); ++i)
            orderIndex_[order_[i]] = i;
        orderIndexStale_ = false;
    }
    auto it = orderIndex_.find(window);
    // A window outside the order gets the position after the last one, as if it were behind the
    // rest.
    return it == orderIndex_.end() ? order_.size() : it->second;
}

void SimDesktop::windowNoticeLocked(quint32 eventNumber, quint32 window) {
    // The change is counted before the event service is told. These events do not pass through
    // postLocked(), so muting the notices does not stop them.
    changedLocked();
    windowServerEvents_->windowChanged(eventNumber, window);
}

void SimDesktop::membershipNoticeLocked(quint32 eventNumber, quint32 window, quint64 space) {
    changedLocked();
    windowServerEvents_->membershipChanged(eventNumber, space, window);
}

void SimDesktop::spaceChangedLocked(quint32 window, quint64 left, quint64 joined) {
    // A window that stays in its Space causes no events; otherwise leaving is told before joining.
    if (left == joined)
        return;
    membershipNoticeLocked(LYWindowEventLeftSpace, window, left);
    membershipNoticeLocked(LYWindowEventJoinedSpace, window, joined);
}

void SimDesktop::spacesNoticeLocked(quint32 eventNumber) {
    changedLocked();
    windowServerEvents_->spacesChanged(eventNumber);
}

void SimDesktop::activateLocked(SimApplication &app) {
    const SimWindow *main = windowLocked(app.mainWindow_);
    // The Space is switched only if the application has no window in view and its main window is
    // open and not minimized. One visible window is enough to stay in the current Space.
    const bool anyInView = std::any_of(app.windows_.begin(), app.windows_.end(), [this](quint32 number) {
        const SimWindow *window = windowLocked(number);
        return window && !window->minimized_ && spaces_->inViewLocked(window->space_);
    });
    if (main && !main->minimized_ && !anyInView)
        showSpaceOfLocked(*main);
    makeFrontmostLocked(app);
}

void SimDesktop::reopenLocked(SimApplication &app) {
    activateLocked(app);
    // The program is asked to handle the reopening even if it was already frontmost, when the
    // activation itself posts nothing.
    if (app.pid_ == ownPID_)
        postLocked(&LYNotificationCenter::defaultCenter(), LYApplicationShouldHandleReopenNotification, {});
}

void SimDesktop::makeFrontmostLocked(SimApplication &app) {
    // Only the main window is raised; the application's other windows keep their places in the
    // order.
    if (app.mainWindow_)
        bringToFrontLocked(app.mainWindow_);
    takeFrontLocked(app);
}

void SimDesktop::takeFrontLocked(SimApplication &app) {
    // Showing the application again comes first, so its windows are back by the time the
    // activation is announced.
    if (app.hidden_)
        setHiddenLocked(app, false);
    // activations_ lists each process id once, latest first: activating 9 in 7, 4, 9 gives 9, 7,
    // 4. activateNextLocked() picks the successor from it.
    std::erase(activations_, app.pid_);
    activations_.insert(activations_.begin(), app.pid_);
    if (frontmostPID_ == app.pid_)
        return;
    // Queued before the activation notice below, so the program hears that it will become active
    // first.
    if (app.pid_ == ownPID_)
        postLocked(&LYNotificationCenter::defaultCenter(), LYApplicationWillBecomeActiveNotification, {});
    frontmostPID_ = app.pid_;
    changedLocked();
    postApplicationNoticeLocked(LYWorkspaceDidActivateApplication, app);
}

void SimDesktop::activateNextLocked(qint32 leaving) {
    // Cleared first, so nobody is frontmost if no candidate is found.
    frontmostPID_ = 0;
    changedLocked();
    for (qint32 pid : activations_) {
        SimApplication *next = runningLocked(pid);
        if (pid != leaving && next && !next->hidden_ &&
            next->activationPolicy_ != LYActivationPolicy::Prohibited) {
            // This reorders activations_, the list being walked, so the loop has to be left right
            // after it.
            makeFrontmostLocked(*next);
            return;
        }
    }
}

void SimDesktop::showSpaceOfLocked(const SimWindow &window) {
    if (window.space_ && !spaces_->inViewLocked(window.space_))
        spaces_->makeCurrentLocked(window.space_);
}

void SimDesktop::requestActivationLocked(SimApplication &app) {
    if (app.activationDelay_ <= 0) {
        // An immediate activation also drops one that was still waiting, which would otherwise
        // take the front back later.
        pendingActivation_.reset();
        activateLocked(app);
        return;
    }
    // There is one slot, so a later request replaces the one waiting.
    pendingActivation_ = PendingActivation{app.pid_, LYUptime() + app.activationDelay_};
}

qint32 SimDesktop::frontmostLocked() {
    // No timer carries out a delayed activation; the first question about the frontmost
    // application after it is due does. A request made at 10.0 with a delay of 0.2 takes effect at
    // the first call from 10.2 on.
    if (pendingActivation_ && pendingActivation_->due <= LYUptime()) {
        const qint32 pid = pendingActivation_->pid;
        // The slot is emptied before activating, so the request is carried out once; it lapses if
        // the application has ended meanwhile.
        pendingActivation_.reset();
        if (SimApplication *app = runningLocked(pid))
            activateLocked(*app);
    }
    return frontmostPID_;
}

void SimDesktop::setHiddenLocked(SimApplication &app, bool hidden) {
    if (app.hidden_ == hidden)
        return;
    app.hidden_ = hidden;
    ++applicationChanges_;
    changedLocked();
    // Minimized windows and those that do not hide with the application do not change their
    // visibility here, so they get no event.
    for (quint32 number : app.windows_)
        if (const SimWindow *window = windowLocked(number);
            window && !window->minimized_ && window->hidesWithApplication_)
            windowNoticeLocked(hidden ? LYWindowEventHidden : LYWindowEventShown, number);
    postApplicationNoticeLocked(hidden ? LYWorkspaceDidHideApplication : LYWorkspaceDidUnhideApplication,
                                app);
    // Hiding the frontmost application hands the front to the next one; showing an application
    // does not bring it to the front by itself.
    if (hidden && frontmostPID_ == app.pid_)
        activateNextLocked(app.pid_);
}

void SimDesktop::terminateLocked(SimApplication &app) {
    // The record stays in applications_ with this flag, so references handed out by
    // launchApplication() remain valid.
    app.terminated_ = true;
    ++applicationChanges_;
    changedLocked();
    // The bundle identifier passes to the earliest launched application that still runs under it;
    // the contains() check stops later ones from replacing that one.
    if (byBundleID_.value(app.bundleID_) == &app) {
        byBundleID_.remove(app.bundleID_);
        for (const auto &other : applications_)
            if (!other->terminated_ && other->bundleID_ == app.bundleID_ &&
                !byBundleID_.contains(app.bundleID_))
                byBundleID_.insert(app.bundleID_, other.get());
    }
    for (quint32 number : app.windows_) {
        SimWindow &window = *windows_.at(number);
        // Windows closed earlier are passed over, so their closing is not told twice.
        if (window.closed_)
            continue;
        window.closed_ = true;
        std::erase(order_, number);
        orderIndexStale_ = true;
        spaces_->exitFullScreenLocked(window);
        windowNoticeLocked(LYWindowEventClosed, number);
        membershipNoticeLocked(LYWindowEventLeftSpace, number, window.space_);
    }
    // The process id leaves the history before a successor is picked, and the termination notice
    // is queued ahead of the successor's activation notice.
    std::erase(activations_, app.pid_);
    postApplicationNoticeLocked(LYWorkspaceDidTerminateApplication, app);
    if (frontmostPID_ == app.pid_)
        activateNextLocked(app.pid_);
}

void SimDesktop::focusLocked(SimApplication &app, quint32 window) {
    const SimWindow *focused = windowLocked(window);
    const bool desktopLevel = focused && focused->layer_ < 0;
    // A desktop-level window can have the focus but does not become the main window. With main
    // window 12 open, focusing desktop window 40 makes 40 focused and leaves 12 main; if 12 is
    // closed, main becomes 0.
    const quint32 main = !desktopLevel ? window : windowLocked(app.mainWindow_) ? app.mainWindow_ : 0;
    // Both comparisons need the old values, so they come before the fields are set. Observers hear
    // only of what changed, the focused window first.
    const bool focusChanged = app.focusedWindow_ != window;
    const bool mainChanged = app.mainWindow_ != main;
    app.focusedWindow_ = window;
    app.mainWindow_ = main;
    if (focusChanged)
        changedLocked();
    const LYAXElement element = SimAccessibility::applicationElementFor(app.pid_);
    if (focusChanged)
        notifyObserversLocked(element, QStringLiteral("AXFocusedWindowChanged"));
    if (mainChanged)
        notifyObserversLocked(element, QStringLiteral("AXMainWindowChanged"));
}

// A full-screen window covers the display that holds most of it, in a Space
// of its own.
void SimDesktop::setFullScreenLocked(SimWindow &window, bool on) {
    if (window.fullScreen_ == on)
        return;
    window.settleLocked();
    window.fullScreen_ = on;
    // Kept so that frameChangedLocked() at the end can tell what the frame was.
    const QRectF before = window.frame_;
    if (!on) {
        window.frame_ = window.frameBeforeFullScreen_;
        spaces_->exitFullScreenLocked(window);
    } else {
        // Saved here for the way back out; removeDisplay() also keeps this frame up to date
        // through rehomeWindowsLocked().
        window.frameBeforeFullScreen_ = window.frame_;
        const SimDisplay *best = displayLocked(spaces_->displayForFrameLocked(window.frame_));
        // If no display is found the window keeps its frame and enters full screen with display id
        // 0.
        if (best)
            window.frame_ = best->bounds;
        spaces_->enterFullScreenLocked(window, best ? best->id : 0);
    }
    window.frameChangedLocked(before);
}

// ---- permissions and session

void SimDesktop::setAccessibilityTrusted(bool trusted) {
    auto guard = lock();
    if (trusted_ != trusted)
        changedLocked();
    trusted_ = trusted;
    // The event tap is told even when the value is the same; only the change count depends on a
    // difference.
    eventTap_->setTrusted(trusted);
}

int SimDesktop::trustPromptCount() const {
    auto guard = lock();
    return trustPrompts_;
}

int SimDesktop::accessibilityCalls(qint32 pid) const {
    auto guard = lock();
    auto it = accessibilityCalls_.find(pid);
    return it == accessibilityCalls_.end() ? 0 : it->second;
}

void SimDesktop::setScreenRecordingPermitted(bool permitted) {
    auto guard = lock();
    if (screenRecordingPermitted_ != permitted)
        changedLocked();
    screenRecordingPermitted_ = permitted;
}

void SimDesktop::setWindowNumberLookupAvailable(bool available) {
    auto guard = lock();
    windowNumberAvailable_ = available;
}

void SimDesktop::sleep() {
    auto guard = lock();
    postLocked(&workspaceCenter_, LYWorkspaceWillSleep, {});
}

void SimDesktop::wake() {
    auto guard = lock();
    postLocked(&workspaceCenter_, LYWorkspaceDidWake, {});
}

void SimDesktop::lockScreen() {
    auto guard = lock();
    // The session is locked before the notice is queued, so a receiver that asks the session finds
    // it locked already.
    session_->lockScreen();
    postLocked(&workspaceCenter_, LYWorkspaceScreenDidLock, {});
}

void SimDesktop::unlockScreen() {
    auto guard = lock();
    session_->unlockScreen();
    postLocked(&workspaceCenter_, LYWorkspaceScreenDidUnlock, {});
}

void SimDesktop::sendMemoryPressure(LYMemoryPressureLevel level) {
    auto guard = lock();
    postLocked(&LYNotificationCenter::defaultCenter(), LYMemoryPressureNotification,
               {{LYMemoryPressureLevelKey, int(level)}});
}

void SimDesktop::setWindowCallObserver(WindowCallObserver observer) {
    auto guard = lock();
    windowCallObserver_ = std::move(observer);
}

// ---- Accessibility observers

void SimDesktop::postAccessibilityNotification(const LYAXElement &element, const QString &notification) {
    auto guard = lock();
    notifyObserversLocked(element, notification);
}

void SimDesktop::notifyObserversLocked(const LYAXElement &element, const QString &notification) {
    for (const auto &[id, entry] : observers_) {
        const bool registered =
            std::any_of(entry.registrations.begin(), entry.registrations.end(), [&](const auto &pair) {
                // Both the element and the notification name must match. An observer gets one
                // delivery even if the same pair is registered twice.
                return pair.first == element && pair.second == notification;
            });
        // The callback is copied into the block, so the delivery does not depend on the entry in
        // observers_ still being there when it runs.
        if (registered)
            LYMainAsync([deliver = entry.deliver, element, notification] { deliver(element, notification); });
    }
}

quint64 SimDesktop::addObserverLocked(qint32 pid,
                                      std::function<void(const LYAXElement &, const QString &)> deliver) {
    const quint64 id = nextObserver_++;
    // A new observer starts without registrations and hears nothing until some are added to its
    // entry.
    observers_[id] = ObserverEntry{pid, {}, std::move(deliver)};
    return id;
}
