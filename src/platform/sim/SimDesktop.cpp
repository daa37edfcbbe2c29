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
#include "platform/sim/SimFinderDesktops.h"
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

SimDesktop::SimDesktop()
    : accessibility_(std::make_unique<SimAccessibility>(*this)), alerts_(std::make_unique<SimAlerts>()),
      bundles_(std::make_unique<SimBundles>()), displaysService_(std::make_unique<SimDisplays>(*this)),
      dock_(std::make_unique<SimDock>(*this)), eventTap_(std::make_unique<SimEventTap>()),
      finderDesktops_(std::make_unique<SimFinderDesktops>(*this)), hotKeys_(std::make_unique<SimHotKeys>()),
      loginItem_(std::make_unique<SimLoginItem>()), ownWindows_(std::make_unique<SimOwnWindows>(*this)),
      preferences_(std::make_unique<SimPreferences>()),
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
            return system->take(event) || keys->keyEvent(event);
        });
    eventTap_->setOwnWindowRoute([this](const InputEvent &event) { return ownWindowReceives(event); });
    eventTap_->setPointerObserver([this](const std::optional<QPointF> &location) {
        auto guard = lock();
        dock_->pointerMovedLocked(location);
    });
}

quint64 SimDesktop::changeCount() const {
    return changes_.load(std::memory_order_relaxed) + eventTap_->changeCount() + hotKeys_->changeCount() +
           session_->changeCount() + mediaRemote_->changeCount();
}

// Keys go to the frontmost application, pointer events to the front window under the pointer.
bool SimDesktop::ownWindowReceives(const InputEvent &event) {
    auto guard = lock();
    if (event.type == LYEventKeyDown || event.type == LYEventKeyUp || event.type == LYEventFlagsChanged)
        return frontmostLocked() == ownPID_;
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

bool SimDesktop::orderWindowBelow(quint32 number, quint32 relativeTo) {
    auto guard = lock();
    if (number == relativeTo || !windowLocked(number) || !windowLocked(relativeTo))
        return false;
    if (orderIndexLocked(number) == orderIndexLocked(relativeTo) + 1)
        return true;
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

// ---- applications and windows

SimApplication &SimDesktop::launchApplication(const SimApplicationSpec &spec) {
    auto guard = lock();
    if (nextPID_ == ownPID_)
        ++nextPID_;
    SimApplicationSpec filled = spec;
    if (filled.path.isEmpty())
        filled.path = QStringLiteral("/Applications/%1.app").arg(spec.name);
    if (!filled.launchDate && filled.hasLaunchDate)
        filled.launchDate = LYWallTime();
    bundles_->install(filled.path, filled.bundleID, filled.name);
    workspace_->launchedLocked(filled);
    applications_.push_back(std::make_unique<SimApplication>(*this, nextPID_++, filled));
    ++applicationChanges_;
    changedLocked();
    SimApplication &app = *applications_.back();
    byPID_[app.pid_] = &app;
    if (!byBundleID_.contains(app.bundleID_))
        byBundleID_.insert(app.bundleID_, &app);
    if (SimFinderDesktops::isFinder(app.bundleID_))
        finderDesktops_->matchLocked();
    if (app.finishedLaunching_)
        postApplicationNoticeLocked(LYWorkspaceDidLaunchApplication, app);
    return app;
}

SimApplication &SimDesktop::ownApplication() {
    auto guard = lock();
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
    return it == byPID_.end() || it->second->terminated_ ? nullptr : it->second;
}

SimApplication *SimDesktop::runningLocked(const QString &bundleID) const {
    return byBundleID_.value(bundleID);
}

SimWindow *SimDesktop::windowLocked(quint32 number) const {
    auto it = windows_.find(number);
    return it == windows_.end() || it->second->closed_ ? nullptr : it->second.get();
}

bool SimDesktop::onScreenLocked(const SimWindow &window) const {
    const SimApplication *app = runningLocked(window.pid_);
    return !window.minimized_ && app && (!app->hidden_ || !window.hidesWithApplication_) &&
           spaces_->inViewLocked(window.space_);
}

void SimDesktop::bringToFrontLocked(quint32 number) {
    const int level = windows_.at(number)->layer_;
    const auto above = [this, level](quint32 other) { return windows_.at(other)->layer_ > level; };
    if (const auto at = std::find(order_.begin(), order_.end(), number); at != order_.end()) {
        if (std::all_of(order_.begin(), at, above))
            return; // already in front of its band
        order_.erase(at);
    }
    order_.insert(std::find_if_not(order_.begin(), order_.end(), above), number);
    orderChangedLocked(number);
}

void SimDesktop::windowOpenedLocked(SimWindow &window, bool everySpace, quint32 notice) {
    windowNoticeLocked(notice, window.number_);
    spaces_->windowOpenedLocked(window, everySpace);
    bringToFrontLocked(window.number_);
    if (SimApplication *app = runningLocked(window.pid_); app && window.accessible_ && window.layer_ >= 0)
        focusLocked(*app, window.number_);
}

void SimDesktop::pressDesktop(quint32 number) {
    auto guard = lock();
    SimWindow *window = windowLocked(number);
    SimApplication *app = window ? runningLocked(window->pid_) : nullptr;
    if (!app || window->layer_ >= 0)
        return;
    bringToFrontLocked(number);
    focusLocked(*app, number);
    takeFrontLocked(*app);
}

void SimDesktop::orderChangedLocked(quint32 number) {
    orderIndexStale_ = true;
    windowNoticeLocked(LYWindowEventReordered, number);
}

std::size_t SimDesktop::orderIndexLocked(quint32 window) const {
    if (orderIndexStale_) {
        orderIndex_.clear();
        for (std::size_t i = 0; i < order_.size(); ++i)
            orderIndex_[order_[i]] = i;
        orderIndexStale_ = false;
    }
    auto it = orderIndex_.find(window);
    return it == orderIndex_.end() ? order_.size() : it->second;
}

void SimDesktop::activateLocked(SimApplication &app) {
    const SimWindow *main = windowLocked(app.mainWindow_);
    if (main && !main->minimized_ && !spaces_->inViewLocked(main->space_)) {
        if (const quint32 shown = frontWindowInViewLocked(app))
            focusLocked(app, shown);
        else
            showSpaceOfLocked(*main);
    }
    makeFrontmostLocked(app);
}

quint32 SimDesktop::frontWindowInViewLocked(const SimApplication &app) const {
    const auto canBeKeyInView = [&](quint32 number) {
        const SimWindow &window = *windowLocked(number);
        return window.pid_ == app.pid_ && window.accessible_ && window.layer_ >= 0 && !window.minimized_ &&
               spaces_->inViewLocked(window.space_);
    };
    const auto found = std::find_if(order_.begin(), order_.end(), canBeKeyInView);
    return found == order_.end() ? 0 : *found;
}

void SimDesktop::reopenLocked(SimApplication &app) {
    activateLocked(app);
    if (app.pid_ == ownPID_)
        postLocked(&LYNotificationCenter::defaultCenter(), LYApplicationShouldHandleReopenNotification, {});
}

void SimDesktop::makeFrontmostLocked(SimApplication &app) {
    if (app.mainWindow_)
        bringToFrontLocked(app.mainWindow_);
    takeFrontLocked(app);
}

void SimDesktop::takeFrontLocked(SimApplication &app) {
    if (app.hidden_)
        setHiddenLocked(app, false);
    std::erase(activations_, app.pid_);
    activations_.insert(activations_.begin(), app.pid_);
    if (frontmostPID_ == app.pid_)
        return;
    if (app.pid_ == ownPID_)
        postLocked(&LYNotificationCenter::defaultCenter(), LYApplicationWillBecomeActiveNotification, {});
    frontmostPID_ = app.pid_;
    changedLocked();
    postApplicationNoticeLocked(LYWorkspaceDidActivateApplication, app);
}

void SimDesktop::activateNextLocked(qint32 leaving) {
    frontmostPID_ = 0;
    changedLocked();
    for (qint32 pid : activations_) {
        SimApplication *next = runningLocked(pid);
        if (pid != leaving && next && !next->hidden_ &&
            next->activationPolicy_ != LYActivationPolicy::Prohibited) {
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
        pendingActivation_.reset();
        activateLocked(app);
        return;
    }
    pendingActivation_ = PendingActivation{app.pid_, LYUptime() + app.activationDelay_};
}

qint32 SimDesktop::frontmostLocked() {
    if (pendingActivation_ && pendingActivation_->due <= LYUptime()) {
        const qint32 pid = pendingActivation_->pid;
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
    for (quint32 number : app.windows_)
        if (const SimWindow *window = windowLocked(number);
            window && !window->minimized_ && window->hidesWithApplication_)
            windowNoticeLocked(hidden ? LYWindowEventHidden : LYWindowEventShown, number);
    postApplicationNoticeLocked(hidden ? LYWorkspaceDidHideApplication : LYWorkspaceDidUnhideApplication,
                                app);
    if (hidden && frontmostPID_ == app.pid_)
        activateNextLocked(app.pid_);
}

void SimDesktop::terminateLocked(SimApplication &app) {
    app.terminated_ = true;
    ++applicationChanges_;
    changedLocked();
    if (byBundleID_.value(app.bundleID_) == &app) {
        byBundleID_.remove(app.bundleID_);
        for (const auto &other : applications_)
            if (!other->terminated_ && other->bundleID_ == app.bundleID_ &&
                !byBundleID_.contains(app.bundleID_))
                byBundleID_.insert(app.bundleID_, other.get());
    }
    for (quint32 number : app.windows_) {
        SimWindow &window = *windows_.at(number);
        if (window.closed_)
            continue;
        window.closed_ = true;
        std::erase(order_, number);
        orderIndexStale_ = true;
        spaces_->exitFullScreenLocked(window);
        windowNoticeLocked(LYWindowEventClosed, number);
        membershipNoticeLocked(LYWindowEventLeftSpace, number, window.space_);
    }
    std::erase(activations_, app.pid_);
    postApplicationNoticeLocked(LYWorkspaceDidTerminateApplication, app);
    if (frontmostPID_ == app.pid_)
        activateNextLocked(app.pid_);
}

void SimDesktop::focusLocked(SimApplication &app, quint32 window) {
    const SimWindow *focused = windowLocked(window);
    const bool desktopLevel = focused && focused->layer_ < 0;
    const quint32 main = !desktopLevel ? window : windowLocked(app.mainWindow_) ? app.mainWindow_ : 0;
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
    const QRectF before = window.frame_;
    if (!on) {
        window.frame_ = window.frameBeforeFullScreen_;
        spaces_->exitFullScreenLocked(window);
    } else {
        window.frameBeforeFullScreen_ = window.frame_;
        const SimDisplay *best = displayLocked(spaces_->displayForFrameLocked(window.frame_));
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
