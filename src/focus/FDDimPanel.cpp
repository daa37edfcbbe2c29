/*
 * Implements the dim panel and the engine that fades it. FDSetOpacity is the entry: it cancels
 * what runs, records the new target and starts either a compositor animation or a frame timer,
 * depending on the panel's mode. Both end by setting the exact target or through FDHidePanel,
 * which also clears placement and hand-off state. Cancelling raises opacityEpoch, and late timer
 * ticks or completions compare their captured epoch with it, so an old fade can't disturb a newer
 * one.
 */
#include "focus/FDDimPanel.h"

#include "base/Dispatch.h"
#include "focus/FDNativeHandoff.h"
#include "focus/FDTrace.h"
#include "platform/Compositor.h"
#include "platform/Displays.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "ui/QYOwnWindow.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kEpsilon = 1e-6;
constexpr int kKeyframes = 121;
constexpr double kFrameInterval = 1.0 / 120;
constexpr double kFrameTolerance = 0.001;
constexpr double kSafetyMargin = 2.0;
// Transient, ignores cycle, full-screen auxiliary, can join all applications.
constexpr quint64 kPanelCollectionBehavior = 0x40148;

Compositor *compositor() {
    return LYPlatform().services.compositor;
}

} // namespace

// Flat at both ends, so fades start and stop without a jerk. For t = 0.5 the bracket gives 4,
// times 0.125 is 0.5; for t = 0.25 the result is about 0.10.
double FDSmootherstep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return ((6 * t - 15) * t + 10) * t * t * t;
}

QRectF FDTopLeftFrame(const QRectF &frame) {
    const QList<LYScreen> screens = LYPlatform().displays().screens();
    // The flip is measured from the top edge of the first screen. With that edge at 900, a frame
    // at y 100 and 200 high lands at 900 - 300 = 600.
    const double top = screens.isEmpty() ? 0 : screens.first().frame.y() + screens.first().frame.height();
    return QRectF(frame.x(), top - (frame.y() + frame.height()), frame.width(), frame.height());
}

// --- the shade view

FDSolidShadeView::FDSolidShadeView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FDSolidShadeView::setMaskColor(const QColor &color) {
    if (color == maskColor_)
        return;
    maskColor_ = color;
    ++maskColorWrites_;
    QYSetShadeColor(window(), color);
    update();
}

void FDSolidShadeView::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), maskColor_);
}

// --- the panel

FDDimPanel::FDDimPanel(const QRectF &frame) : shade_(new FDSolidShadeView(this)) {
    QYRegisterWindow(this, QYWindowKind::Shade);
    QYSetShadeColor(this, shade_->maskColor());
    setAttribute(Qt::WA_TranslucentBackground);
    QYSetIgnoresMouseEvents(this, true);
    QYSetWindowLevel(this, 0);
    setWindowTitle(QString());
    setFrame(frame);
    setAlphaValue(0);
    // Forgets the write made by the line above, so the count starts at 0 for the caller.
    alphaWrites_ = 0;
}

FDDimPanel::~FDDimPanel() {
    if (opacityTimer)
        opacityTimer->invalidate();
    if (layer_ && compositor())
        compositor()->releaseLayer(layer_);
}

void FDDimPanel::enableLayerOpacity() {
    if (layerOpacityEnabled || !compositor())
        return;
    layerOpacityEnabled = true;
    // The layer's callback may outlive the panel, hence the weak pointer.
    layer_ = compositor()->makeLayer([panel = QPointer<FDDimPanel>(this)](double opacity) {
        if (panel)
            panel->present(opacity);
    });
    windowAlpha_ = 1;
}

// The compositor's presented opacity is what the window shows on screen.
void FDDimPanel::present(double opacity) {
    QYSetWindowAlpha(this, opacity);
}

double FDDimPanel::alphaValue() const {
    if (!layerOpacityEnabled)
        return windowAlpha_;
    // logicalAlpha already holds the end value once a fade has started, so it tells what is shown
    // only when nothing animates.
    if (!nativeOpacityAnimating)
        return logicalAlpha;
    return compositor()->presentationOpacity(layer_).value_or(nativeOpacityFrom);
}

void FDDimPanel::setAlphaValue(double alpha) {
    ++alphaWrites_;
    if (!layerOpacityEnabled) {
        windowAlpha_ = alpha;
        QYSetWindowAlpha(this, alpha);
        return;
    }
    logicalAlpha = alpha;
    compositor()->setModelOpacity(layer_, float(alpha));
}

quint32 FDDimPanel::number() const {
    return QYOwnWindowNumber(this);
}

int FDDimPanel::level() const {
    return QYWindowLevel(this);
}

void FDDimPanel::setLevel(int level) {
    if (level != QYWindowLevel(this))
        QYSetWindowLevel(this, level);
}

void FDDimPanel::setFrame(const QRectF &frame) {
    frame_ = parentWindow_ ? pinnedDisplayFrame : frame;
    QYSetWindowFrame(this, FDTopLeftFrame(frame_).toAlignedRect());
    // Comes after the window frame, because rect() must already have the new size.
    shade_->setGeometry(rect());
}

quint64 FDDimPanel::collectionBehavior() const {
    return QYCollectionBehavior(this);
}

void FDDimPanel::setCollectionBehavior(quint64 behavior) {
    QYSetCollectionBehavior(this, behavior);
}

void FDDimPanel::orderFrontRegardless() {
    if (closed_)
        return;
    if (!isVisible()) {
        show();
        return;
    }
    LYPlatform().ownWindows().orderFront(number());
}

bool FDDimPanel::orderBelow(quint32 anchor) {
    if (closed_)
        return false;
    if (!isVisible())
        show();
    return LYPlatform().ownWindows().orderBelow(number(), anchor);
}

void FDDimPanel::orderOut() {
    if (isVisible())
        hide();
}

void FDDimPanel::attachBelow(QWidget *parent) {
    // The parent is recorded even while the panel is hidden; only the ordering needs a visible
    // panel. The frame isn't touched here, so the pinned frame takes effect at the next setFrame.
    parentWindow_ = parent;
    if (isVisible())
        LYPlatform().ownWindows().orderBelow(number(), QYOwnWindowNumber(parent));
}

void FDDimPanel::detachFromParent() {
    parentWindow_ = nullptr;
}

void FDDimPanel::closePanel() {
    if (closed_)
        return;
    // Set first, so a repeated call returns early and the ordering methods refuse from here on.
    // The object itself lives until the event loop handles deleteLater.
    closed_ = true;
    orderOut();
    deleteLater();
}

std::function<void(bool)> FDOpacityCompletion(std::function<void()> completion) {
    return [completion = std::move(completion)](bool finished) {
        if (!finished)
            return;
        // From another thread the completion is queued, and a new fade may begin before it runs;
        // the epoch check in FDCompleteNativeOpacity covers that gap.
        if (LYIsMainThread())
            completion();
        else
            LYMainAsync(completion);
    };
}

FDDimPanel *FDMakePanel(const QRectF &frame) {
    auto *panel = new FDDimPanel(frame);
    panel->setCollectionBehavior(kPanelCollectionBehavior);
    panel->enableLayerOpacity();
    // The zero set in the constructor went to the window; this one reaches the layer, which exists
    // only since the line above.
    panel->setAlphaValue(0);
    return panel;
}

void FDDetachOwnUnderlay(FDDimPanel *panel) {
    if (panel && panel->parentWindowOf())
        panel->detachFromParent();
}

// --- the opacity engine

namespace {

void startCompositorFade(FDDimPanel *panel, double from, double target, double duration) {
    FDTrace(QStringLiteral("alpha-start"), panel, {{"from", from}, {"to", target}, {"duration", duration}});
    // Taken after FDSetOpacity has cancelled the previous fade, so it is this fade's own number.
    const quint64 epoch = panel->opacityEpoch;
    QPointer<FDDimPanel> weak(panel);
    // Shared by the animation's end report and the fallback timer. Whichever comes first finishes
    // the fade; the other finds nativeOpacityAnimating false or the epoch changed.
    auto complete = [weak, epoch] {
        if (weak)
            FDCompleteNativeOpacity(weak, epoch);
    };
    LYOpacityAnimation animation;
    // Dividing by 120, not 121, puts both ends among the keyframes: from 0 to 0.6, index 0 gives
    // 0, index 60 gives 0.3 and index 120 gives 0.6.
    for (int i = 0; i < kKeyframes; ++i)
        animation.values << from + FDSmootherstep(double(i) / (kKeyframes - 1)) * (target - from);
    animation.duration = duration;
    animation.didStop = FDOpacityCompletion(complete);
    panel->nativeOpacityFrom = from;
    panel->nativeOpacityAnimating = true;
    // The model takes the end value at once while the keyframes play. The two lines above must
    // come first, or alphaValue would report the target as already shown.
    panel->setAlphaValue(target);
    Compositor &layers = LYPlatform().compositor();
    layers.addAnimation(panel->layer(), FDOpacityKey, std::move(animation));
    layers.flush();
    // Ends the fade when the compositor never reports.
    panel->opacityTimer = LYTimer::scheduled(duration + kSafetyMargin, false, complete);
}

void startTimerFade(FDDimPanel *panel) {
    const quint64 epoch = panel->opacityEpoch;
    QPointer<FDDimPanel> weak(panel);
    // The callback needs a handle on its own timer, which exists only after scheduling, so the
    // slot is filled afterwards. It is weak because a strong one would make the timer and its
    // closure keep each other alive.
    auto timer = std::make_shared<std::weak_ptr<LYTimer>>();
    panel->opacityTimer = LYTimer::scheduled(
        kFrameInterval, true,
        [weak, epoch, timer] {
            // Stops the timer through its own handle, since the panel may be gone or its
            // opacityTimer may already belong to another fade.
            if (!weak || !FDAdvanceOpacity(weak, epoch, LYUptime()))
                if (auto self = timer->lock())
                    self->invalidate();
        },
        kFrameTolerance);
    *timer = panel->opacityTimer;
}

} // namespace

void FDSetOpacity(FDDimPanel *panel, double target, double duration) {
    const bool running = panel->opacityTimer != nullptr;
    // Already faded out with nothing running: at most the window still has to be ordered out, and
    // no new fade is started.
    if (target <= kEpsilon && !running && panel->alphaValue() <= kEpsilon) {
        if (panel->isVisible())
            FDHidePanel(panel);
        return;
    }
    // A repeated request for the same target lets a running fade go on instead of restarting its
    // easing. With duration 0 it falls through, which cuts the fade short and jumps to the target.
    if (std::abs(panel->targetAlpha - target) < kEpsilon) {
        if (running && duration > 0)
            return;
        if (!running && std::abs(panel->alphaValue() - target) < kEpsilon)
            return;
    }
    // The new fade starts from what is shown: a fade to 0.6 interrupted at 0.3 continues from 0.3,
    // over the full new duration.
    const double current = panel->alphaValue();
    FDCancelOpacity(panel);
    panel->targetAlpha = target;
    if (duration <= 0 || std::abs(current - target) < kEpsilon) {
        if (target <= kEpsilon)
            FDHidePanel(panel);
        else
            panel->setAlphaValue(target);
        return;
    }
    panel->opacityFrom = current;
    panel->opacityStarted = LYUptime();
    panel->opacityDuration = duration;
    // Set after FDCancelOpacity, which clears the flag.
    panel->fadingOut = target <= kEpsilon;
    if (panel->layerOpacityEnabled)
        startCompositorFade(panel, current, target, duration);
    else
        startTimerFade(panel);
}

bool FDAdvanceOpacity(FDDimPanel *panel, quint64 epoch, double now) {
    if (epoch != panel->opacityEpoch)
        return false;
    // Progress comes from the clock rather than from counted ticks, so late or skipped frames
    // don't lengthen the fade. Started at 10.0 with duration 0.2, a tick at 10.1 gives t = 0.5.
    const double t = panel->opacityDuration <= 0
                         ? 1
                         : std::clamp((now - panel->opacityStarted) / panel->opacityDuration, 0.0, 1.0);
    panel->setAlphaValue(panel->opacityFrom + FDSmootherstep(t) * (panel->targetAlpha - panel->opacityFrom));
    if (t < 1)
        return true;
    // Hiding cancels the opacity, which also stops the timer; the other branch has to stop it
    // itself.
    if (panel->fadingOut) {
        FDHidePanel(panel);
    } else {
        panel->setAlphaValue(panel->targetAlpha);
        if (panel->opacityTimer)
            panel->opacityTimer->invalidate();
        panel->opacityTimer.reset();
    }
    return false;
}

void FDCompleteNativeOpacity(FDDimPanel *panel, quint64 epoch) {
    if (epoch != panel->opacityEpoch || !panel->nativeOpacityAnimating)
        return;
    const bool fadingOut = panel->fadingOut;
    if (panel->opacityTimer)
        panel->opacityTimer->invalidate();
    panel->opacityTimer.reset();
    // Cleared before the final write, so that alphaValue reads the settled value again, in
    // FDHidePanel too.
    panel->nativeOpacityAnimating = false;
    LYPlatform().compositor().removeAnimation(panel->layer(), FDOpacityKey);
    if (fadingOut)
        FDHidePanel(panel);
    else
        panel->setAlphaValue(panel->targetAlpha);
}

void FDCancelOpacity(FDDimPanel *panel) {
    // Must be read before the animating flag is cleared: afterwards alphaValue would return
    // logicalAlpha, which is the target, and the panel would jump there instead of freezing.
    const double shown = panel->alphaValue();
    if (panel->opacityTimer)
        panel->opacityTimer->invalidate();
    panel->opacityTimer.reset();
    // Raised even when nothing runs, which turns completions already queued into no-ops.
    ++panel->opacityEpoch;
    panel->fadingOut = false;
    const bool animating = panel->nativeOpacityAnimating;
    panel->nativeOpacityAnimating = false;
    if (panel->layerOpacityEnabled) {
        if (animating)
            LYPlatform().compositor().removeAnimation(panel->layer(), FDOpacityKey);
        // Frozen where it stood; nothing is written when nothing moved.
        if (animating || std::abs(shown - panel->logicalAlpha) >= kEpsilon)
            panel->setAlphaValue(shown);
    }
}

void FDCloseStandbyVeil(FDDimPanel *panel) {
    if (FDDimPanel *veil = panel->standbyFullVeil) {
        panel->standbyFullVeil = nullptr;
        veil->closePanel();
    }
}

void FDHidePanel(FDDimPanel *panel) {
    FDTrace(QStringLiteral("hide"), panel, {});
    FDStopHandoff(panel);
    FDCloseStandbyVeil(panel);
    panel->lastHighlight.reset();
    panel->lastScreen.reset();
    // Freezes the fade at its shown value; the zero is written further down, before the panel is
    // ordered out.
    FDCancelOpacity(panel);
    FDDetachOwnUnderlay(panel);
    panel->pendingOwnVerification = false;
    panel->hasVerifiedPlacement = false;
    panel->verificationStarted = 0;
    panel->sourceHandoffUntil = 0;
    if (panel->layerOpacityEnabled)
        LYPlatform().compositor().removeAllAnimations(panel->layer());
    // Skipping the write at 0 keeps alphaWrites_ counting only writes that were needed.
    if (panel->alphaValue() != 0)
        panel->setAlphaValue(0);
    panel->targetAlpha = 0;
    panel->orderOut();
}

// The four presets have fixed exits, such as 0.22 giving 0.16. Other values take 73 percent, held
// between 0 and 1: 0.5 gives 0.365, 2 gives 1, and a negative one gives 0.
double FDExitDuration(double animation) {
    const std::pair<double, double> presets[] = {{0.14, 0.10}, {0.22, 0.16}, {0.32, 0.22}, {0.36, 0.32}};
    for (const auto &[preset, exit] : presets)
        if (std::abs(animation - preset) < kEpsilon)
            return exit;
    return std::min(std::max(0.73 * animation, 0.0), 1.0);
}
