// The left-button presses of LYFocusDimmer: the prediction of the window a
// press activates, the hit tests on the pointer queue with their retry, and
// what a desktop click does to its display.

#include "focus/LYFocusDimmer.h"
#include "platform/EventTap.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <algorithm>

namespace {

constexpr double kPointerRetry = 0.06;
// How long the cached pointer stack predicts a press: 0.75 s, or 2.25 s
// while the window-server events are live and report no change.
constexpr double kFreshPointerStack = 0.75;
constexpr double kQuietPointerStack = 2.25;

} // namespace

bool LYFocusDimmer::pointerUsable() const {
    return started_ && isEnabled() && sessionAvailable_ && !latches_.sleeping && !windowSwitcherActive_;
}

void LYFocusDimmer::observePointerDown(QPointF location, quint64 timestamp) {
    if (!LYIsMainThread()) {
        LYMainAsync([this, alive = std::weak_ptr<int>(alive_), location, timestamp] {
            if (!alive.expired())
                observePointerDown(location, timestamp);
        });
        return;
    }
    if (probes_.press(timestamp))
        observePointerPoint(location);
}

void LYFocusDimmer::installMouseMonitors() {
    const auto pressed = [this, alive = std::weak_ptr<int>(alive_)](const InputEvent &event) {
        if (!alive.expired())
            observePointerEvent(event);
    };
    EventTap &tap = LYPlatform().eventTap();
    globalMouseMonitor_ = tap.addGlobalMonitor(LYEventMaskBit(LYEventLeftMouseDown), pressed);
    localMouseMonitor_ = tap.addLocalMonitor(LYEventMaskBit(LYEventLeftMouseDown), pressed);
}

// Started with the Finder in front, the user may be on its desktop: the
// pointer's place is probed once as if pressed there.
void LYFocusDimmer::probeDesktopAtStart() {
    const std::optional<LYRunningApplication> front = LYPlatform().workspace().frontmostApplication();
    if (!front || front->bundleIdentifier != FDFinderBundleID)
        return;
    if (const std::optional<QPointF> pointer = LYPlatform().eventTap().pointerLocation())
        observePointerPoint(*pointer);
}

void LYFocusDimmer::observePointerEvent(const InputEvent &event) {
    if (event.type != LYEventLeftMouseDown)
        return;
    preparePointerDown(event.location);
    observePointerDown(event.location, event.timestamp);
}

// Runs inside the tap's callback, where every millisecond delays the click:
// no window-server or Accessibility call, only the cached stack and panels.
void LYFocusDimmer::preparePointerDown(QPointF location) {
    if (!LYIsMainThread() || windowSwitcherActive_ || !pointerStackFresh())
        return;
    QSet<quint32> ignored = *pointerIgnoredWindowIDs_;
    ignored.unite(renderer_->panelWindowIDs());
    const std::optional<FDWindowRow> target =
        FDPointerActivationTarget(latestPointerStack_, ignored, location, ownProcess());
    if (target && prefadeAllowed(target->bundleID))
        renderer_->prepareUniformTarget(*target);
}

// Fresh for 0.75 s, or 2.25 s while the event stream is live and quiet and
// nothing observed is outdated.
bool LYFocusDimmer::pointerStackFresh() const {
    if (nativeStackTime_ < 0)
        return false;
    const double age = LYUptime() - nativeStackTime_;
    if (age < 0)
        return false;
    if (age <= kFreshPointerStack)
        return true;
    const bool quiet = !observedDirty_ && windowEvents_ && windowEvents_->active() &&
                       windowEvents_->receiving() && !windowEvents_->hasPendingEvents();
    return quiet && age <= kQuietPointerStack;
}

void LYFocusDimmer::observePointerPoint(QPointF location) {
    if (!pointerUsable())
        return;
    const std::optional<QString> screen = FDScreenAtPoint(screenSnapshot(), location);
    if (!screen)
        return;
    QSet<quint32> ignored;
    for (const LYOwnWindow &window : LYPlatform().ownWindows().windows())
        if (window.number > 0 &&
            (window.ignoresMouseEvents || renderer_->panelWindowIDs().contains(window.number)))
            ignored.insert(window.number);
    pointerIgnoredWindowIDs_ = std::make_shared<const QSet<quint32>>(std::move(ignored));
    probes_.queue(*screen, location);
    latestPointerContext_ = FDPointerContext{renderer_->anchorOf(*screen), activationSerial_};
    drainPointerProbe();
}

// Runs the waiting hit test on the pointer queue, unless one runs.
void LYFocusDimmer::drainPointerProbe() {
    const std::optional<FDPointerProbes::Probe> probe = probes_.take();
    if (!probe)
        return;
    pointerQueue_.async([this, alive = std::weak_ptr<int>(alive_), probe = *probe,
                         ignored = pointerIgnoredWindowIDs_, own = ownProcess()] {
        const FDPointerKind kind = FDReadPointerHit(probe.point, *ignored, own);
        LYMainAsync([this, alive, probe, kind] {
            if (alive.expired())
                return;
            const bool applied = applyPointerKind(kind, probe.screenID, probe.epoch, probe.serial);
            if (probes_.finished(probe, applied) && started_) {
                // Once more, 60 ms later, unless something newer came.
                LYMainAfter(kPointerRetry, [this, alive, probe] {
                    if (!alive.expired() && started_ && probes_.retry(probe))
                        drainPointerProbe();
                });
            }
            drainPointerProbe();
        });
    });
}

bool LYFocusDimmer::applyPointerKind(FDPointerKind kind, const QString &screenID, quint64 epoch,
                                     quint64 serial) {
    if (!pointerUsable() || kind == FDPointerKind::None || screenID.isEmpty() ||
        !probes_.current(epoch, serial))
        return false;
    displayDescriptorsCache_.reset();
    const QList<FDScreenContext> screens = screenSnapshot();
    if (!std::any_of(screens.begin(), screens.end(),
                     [&screenID](const FDScreenContext &c) { return c.id == screenID && c.current(); }))
        return false;
    if (kind == FDPointerKind::Desktop) {
        desktopScreens_.insert(screenID);
        desktopEvidence_.insert(screenID, latestPointerContext_.value_or(FDPointerContext{
                                              renderer_->anchorOf(screenID), activationSerial_}));
        renderer_->withdrawContext(screenID);
    } else {
        desktopScreens_.remove(screenID);
        desktopEvidence_.remove(screenID);
    }
    refocus();
    return true;
}
