/*
 * Turns a plan into dim panels on screen, one per screen context, kept in panels_ between renders.
 * renderPlan places each entry's panel, withdraws the panels of contexts left out, checks the
 * stacking of those it queued, and only then fades the remaining ones to the configured strength.
 * One Pass carries the state through these steps: a context removed from its used set gets no
 * strength in that render. Panels keep attempt counts and start times across renders, so a
 * placement that keeps failing runs into a limit. Other methods withdraw, hide, close or attach
 * the same panels when outside state changes.
 */
#include "focus/FDPanelRenderer.h"

#include "focus/FDActivationPrefade.h"

#include "base/Dispatch.h"
#include "focus/FDDimPanel.h"
#include "focus/FDNativeHandoff.h"
#include "focus/FDOwnWindow.h"
#include "focus/FDPlacement.h"
#include "focus/FDWindowStacks.h"
#include "platform/Compositor.h"
#include "platform/Platform.h"
#include "platform/Session.h"
#include "platform/Workspace.h"
#include "ui/QYOwnWindow.h"

#include <QJsonArray>
#include <algorithm>

namespace {

constexpr double kDimming = 0.001;
constexpr double kStrongest = 0.9;
constexpr double kStrengthChange = 0.12;
constexpr double kSourceGrace = 0.2;
constexpr double kShortestRetarget = 0.001;
constexpr double kPendingLimit = 0.8;
constexpr double kShownLimit = 4.0;
constexpr quint64 kFreshAttempts = 2;
constexpr double kWindowModeFloor = 0.02;
// Faint enough to go unseen, present enough that the window server keeps it
// composited, so a hand-off can start from a panel already on screen.
constexpr double kStandbyAlpha = 1.0 / 1024;
// One above level 0, the only level whose panels get a veil in keepStandbyVeil.
constexpr int kStandbyLevel = 1;

qint32 ownProcess() {
    return LYPlatform().workspace().processIdentifier();
}

QWidget *ownWindow(quint32 number) {
    for (QWidget *window : QYRegisteredWindows())
        if (QYOwnWindowNumber(window) == number)
            return window;
    return nullptr;
}

bool shownPanel(const FDDimPanel *panel) {
    // Either value counts: a panel fading in has its target up before its alpha, one fading out
    // the reverse.
    return panel->hasVerifiedPlacement && (panel->targetAlpha > kDimming || panel->alphaValue() > kDimming);
}

// Whether an underlay of another context takes the anchor (or keeps it bright).
bool FDAnchorMigrates(quint32 anchor, const QString &context, const FDPlan &plan) {
    if (anchor == 0)
        return false;
    for (const FDPlanEntry &entry : plan)
        if (entry.kind == FDPlanKind::Underlay && entry.screenID != context &&
            (entry.anchorID == anchor || entry.highlightedIDs.contains(anchor)))
            return true;
    return false;
}

// The configured intensity, within what a panel may take.
double strengthOf(const QJsonObject &configuration) {
    // A missing intensity reads as 0, which renderPlan takes as no dimming; 1.2 becomes 0.9.
    return std::clamp(configuration.value("intensity").toDouble(), 0.0, kStrongest);
}

const FDScreenContext *contextNamed(const QList<FDScreenContext> &screens, const QString &id) {
    for (const FDScreenContext &screen : screens)
        if (screen.id == id)
            return &screen;
    return nullptr;
}

} // namespace

// The working data of one render.
struct FDPanelRenderer::Pass {
    const FDPlan &plan;
    const QList<FDScreenContext> &screens;
    const FDWindowStack &stack;
    QJsonObject configuration{};
    double strength = 0;
    QColor color{};
    // Contexts whose panels strengthen will darken; placement and verification take ids out on
    // failure.
    QSet<QString> used{};
    QSet<quint32> ownPanels{};
    QList<Verification> verifications{};
    // Anchors by context as they stood before this render, for telling a window that changed
    // contexts.
    QHash<QString, quint32> previousAnchors{};
    // Set once a panel was ordered below its anchor: the stack given to the render is then out of
    // date and verify reads a new one.
    bool reordered = false;
    bool result = true;

    void drop(const QString &id) {
        used.remove(id);
        result = false;
    }
};

FDPanelRenderer::FDPanelRenderer() = default;

FDPanelRenderer::~FDPanelRenderer() {
    discardPanels();
}

double FDPanelRenderer::animation() const {
    return configuration ? configuration().value("animation").toDouble() : 0;
}

double FDPanelRenderer::strength() const {
    return configuration ? strengthOf(configuration()) : 0;
}

bool FDPanelRenderer::reduceMotion() {
    return LYPlatform().session().reduceMotion();
}

// Clears the count and the clock that reorderGate uses, so the next trouble starts with a full
// allowance.
void FDMarkPlacementVerified(FDDimPanel *panel) {
    panel->verificationAttempts = 0;
    panel->verificationStarted = 0;
    panel->sourceHandoffUntil = 0;
    panel->hasVerifiedPlacement = true;
    panel->pendingOwnVerification = false;
}

bool FDPanelRenderer::renderPlan(const FDPlan &plan, const QList<FDScreenContext> &screens,
                                 const FDWindowStack &windowStack) {
    latestNativeStack_ = windowStack;
    if (suspendForMissionControl && suspendForMissionControl())
        return false;
    Pass pass{.plan = plan, .screens = screens, .stack = windowStack};
    pass.configuration = configuration ? configuration() : QJsonObject();
    pass.strength = strengthOf(pass.configuration);
    if (pass.strength <= 1e-6) {
        withdrawPanels();
        return true;
    }
    // Absent colour components read as 0, so a missing colour gives black.
    const QJsonArray rgb = pass.configuration.value("color").toArray();
    pass.color = QColor::fromRgbF(float(rgb.at(0).toDouble()), float(rgb.at(1).toDouble()),
                                  float(rgb.at(2).toDouble()), 1);
    pass.ownPanels = panelWindowIDs();
    // Collected before any entry is placed, since placeEntry overwrites anchorID.
    for (auto it = panels_.begin(); it != panels_.end(); ++it)
        if (FDDimPanel *panel = it.value(); panel && panel->isVisible() && panel->hasVerifiedPlacement &&
                                            panel->targetAlpha > kDimming && panel->anchorID)
            pass.previousAnchors.insert(it.key(), panel->anchorID);

    for (const FDPlanEntry &entry : plan)
        placeEntry(pass, entry);
    // Runs after placement, so that contexts dropped there are withdrawn here; verify comes before
    // strengthen so that a panel failing its check is not darkened.
    leaveUnplanned(pass, screens);
    verify(pass);
    strengthen(pass, screens, windowStack);
    return pass.result;
}

void FDPanelRenderer::placeEntry(Pass &pass, const FDPlanEntry &entry) {
    const FDScreenContext *found = contextNamed(pass.screens, entry.screenID);
    if (!found)
        return;
    const FDScreenContext &screen = *found;
    const QString &id = screen.id;
    pass.used.insert(id);
    const QRectF rect = screen.ns;
    // A reference into panels_, so the hand-off destination assigned below replaces the stored
    // panel. A panel destroyed meanwhile leaves a null pointer and is made anew.
    QPointer<FDDimPanel> &slot = panels_[id];
    if (!slot)
        slot = FDMakePanel(rect);
    FDDimPanel *panel = slot;
    // The context is wanted again: its fade-out stops before shownPanel reads the alpha.
    if (panel->fadingOut)
        FDCancelOpacity(panel);

    const bool shade = entry.kind == FDPlanKind::Shade;
    bool needsOrderingIn = !panel->isVisible() && (!screen.spaceID || !panel->hasVerifiedPlacement);
    bool shown = shownPanel(panel);
    const bool sameFrame = panel->frame() == rect;
    bool changed = !(sameFrame && panel->level() == entry.level && panel->fullShade == shade &&
                     panel->anchorID == entry.anchorID);
    // True when the new anchor belonged to another context's panel before this render and the plan
    // now places it outside that context: the window has moved from there to here.
    bool cameFromElsewhere = false;
    for (auto it = pass.previousAnchors.begin(); it != pass.previousAnchors.end(); ++it)
        cameFromElsewhere = cameFromElsewhere || (it.key() != id && it.value() == entry.anchorID &&
                                                  FDAnchorMigrates(entry.anchorID, it.key(), pass.plan));
    const bool oldAnchorLeft = (!screen.windowIDs || !screen.windowIDs->contains(panel->anchorID)) &&
                               FDAnchorMigrates(panel->anchorID, id, pass.plan);
    const bool retired = FDRetiredAnchorHandoff(panel->anchorID, entry, screen, pass.stack);
    // Marks a panel already dimming in place whose anchor changes because a window left or
    // arrived. It skips the cross-fade and gets 0.2 s in which verify leaves it showing despite a
    // failed check.
    const bool sourceGuard = changed && shown && !needsOrderingIn && sameFrame &&
                             panel->level() == entry.level && !panel->fullShade && !shade &&
                             panel->anchorID != entry.anchorID && screen.current() &&
                             (oldAnchorLeft || cameFromElsewhere || retired);

    // A cross-fade needs a single focus, both anchors at level 0 on an unchanged frame, motion
    // allowed, a source window still where strengthen last recorded it and a target in front of
    // it. Otherwise the panel itself is moved.
    const bool multiFocus = pass.configuration.value("multiFocus").toBool();
    if (changed && !sourceGuard && sameFrame && shown && panel->layerOpacityEnabled &&
        (!panel->nativeOpacityAnimating || panel->handoff) && panel->level() == 0 && entry.level == 0 &&
        !panel->fullShade && !shade && !reduceMotion() && animation() > 0 && !multiFocus &&
        FDHandoffSourceValid(panel->lastHighlight, pass.stack) &&
        FDTargetAboveSource(entry.anchorID, panel->anchorID, pass.stack)) {
        // From here on panel is the destination: the flags send it through ordering in at alpha 0,
        // and strengthen starts the fade once it is placed.
        panel = FDBeginNativeHandoff(panel, entry.anchorID, rect);
        slot = panel;
        changed = true;
        shown = false;
        needsOrderingIn = true;
    } else if (changed && panel->handoff) {
        FDStopHandoff(panel);
    }

    const bool own = entry.anchorPID == ownProcess();
    QWidget *ownAnchor = own ? ownWindow(entry.anchorID) : nullptr;
    // An attachment survives only while parent, frame and level all stay the same and the entry is
    // no shade.
    if (panel->parentWindowOf() &&
        !(panel->parentWindowOf() == ownAnchor && sameFrame && panel->level() == entry.level && !shade))
        FDDetachOwnUnderlay(panel);
    const double now = LYUptime();
    if (changed) {
        panel->verificationAttempts = 0;
        panel->verificationStarted = 0;
        panel->pendingOwnVerification = false;
        panel->sourceHandoffUntil = sourceGuard ? now + kSourceGrace : 0;
    }
    // Written only now, because the comparisons above need the panel's former level and anchor.
    panel->setLevel(entry.level);
    panel->fullShade = shade;
    panel->anchorID = entry.anchorID;
    if (!sameFrame)
        panel->setFrame(rect);

    // A panel of a Space belongs to that Space before anything of it shows;
    // unbound, it would stand in the Space shown, a shade in front of the
    // focus. A window has its number only once on screen, so a panel without
    // one is bound right after it is ordered in, in the same turn and still
    // at alpha 0 (a panel to be ordered in is never shown in a Space context).
    const bool replace = needsOrderingIn || changed;
    const bool bindFirst = screen.spaceID && replace && panel->number();
    const bool bindAfterOrderingIn = screen.spaceID && replace && !bindFirst;
    auto unbound = [&] {
        if (spaces_.bindUnderlay(panel->number(), *screen.spaceID))
            return false;
        FDHidePanel(panel);
        pass.drop(id);
        return true;
    };
    if (bindFirst && unbound())
        return;
    panel->shadeView()->setMaskColor(pass.color);
    if (needsOrderingIn) {
        panel->verificationAttempts = 0;
        if (!shown) {
            FDCancelOpacity(panel);
            if (panel->alphaValue() != 0)
                panel->setAlphaValue(0);
            panel->targetAlpha = 0;
        }
        panel->orderFrontRegardless();
        // ownPanels was gathered before this panel had a number.
        if (panel->number())
            pass.ownPanels.insert(panel->number());
    }
    if (bindAfterOrderingIn && unbound())
        return;
    // A shade stands in front and has no anchor to be checked against, so it counts as placed at
    // once and goes straight to strengthen.
    if (shade) {
        panel->hasVerifiedPlacement = true;
        if (replace && !needsOrderingIn)
            panel->orderFrontRegardless();
        return;
    }

    // Below a window of this program the panel becomes its child, which keeps the two together
    // without repeated ordering. The window must be visible, not minimized, at the entry's level
    // and on this very display.
    if (ownAnchor && ownAnchor->isVisible() && !ownAnchor->isMinimized() &&
        QYWindowLevel(ownAnchor) == entry.level && FDDisplayFrameOf(pass.screens, ownAnchor) == rect &&
        panel->parentWindowOf() != ownAnchor) {
        FDDetachOwnUnderlay(panel);
        panel->pinnedDisplayFrame = rect;
        panel->attachBelow(ownAnchor);
        panel->setFrame(rect);
    }
    bool attached = ownAnchor && panel->parentWindowOf() == ownAnchor && ownAnchor->isVisible() &&
                    !ownAnchor->isMinimized() && QYWindowLevel(ownAnchor) == entry.level &&
                    panel->level() == QYWindowLevel(ownAnchor) && panel->frame() == rect;
    // The given stack shows the panel in front of its own parent: it is attached anew and then
    // goes through ordering and verification like a panel below a foreign window.
    if (attached && FDPanelAboveAnchor(FDContextWindows(pass.stack, screen), panel->number(), entry)) {
        panel->detachFromParent();
        panel->attachBelow(ownAnchor);
        panel->setFrame(rect);
        attached = false;
    }
    // A verified, unchanged panel on a Space not shown stays where it is, and its context stays in
    // used.
    const bool keepOffSpace = screen.spaceID && screen.isCurrent == false && panel->hasVerifiedPlacement &&
                              !changed && !own &&
                              !(ownActivationValidationUntil && ownActivationValidationUntil() > now);
    if (attached) {
        FDMarkPlacementVerified(panel);
        return;
    }
    if (keepOffSpace)
        return;
    // Nothing to move and still well placed: the panel is only queued, because a reorder of
    // another panel makes verify look at a newer stack.
    if (!replace && FDPlacementValidScope(FDContextWindows(pass.stack, screen), panel->number(), entry,
                                          pass.ownPanels, screen.spaceID.has_value(), screen.cg)) {
        pass.verifications.append({panel, entry, screen});
        return;
    }
    if (!reorderGate(panel, shown)) {
        FDHidePanel(panel);
        pass.drop(id);
        return;
    }
    // On failure a panel already shown below a foreign anchor stays and keeps its strength; a
    // fresh one, one below an own window or one during own activation is hidden. The render
    // answers false either way.
    if (!panel->orderBelow(entry.anchorID)) {
        if (!shown || own || (ownActivationValidationUntil && ownActivationValidationUntil() > now)) {
            FDHidePanel(panel);
            pass.used.remove(id);
        }
        pass.result = false;
        return;
    }
    if (panel->number())
        pass.ownPanels.insert(panel->number());
    if (screen.spaceID && !spaces_.bindUnderlay(panel->number(), *screen.spaceID)) {
        FDHidePanel(panel);
        pass.drop(id);
        return;
    }
    pass.reordered = true;
    pass.verifications.append({panel, entry, screen});
}

// Answers whether one more ordering may be tried. The clock starts at the first call: a panel
// awaiting verification gets 0.8 s, a shown one 4 s, and a fresh one two attempts, so its third
// call in a row is refused.
bool FDPanelRenderer::reorderGate(FDDimPanel *panel, bool shown) const {
    const double now = LYUptime();
    if (panel->verificationStarted == 0)
        panel->verificationStarted = now;
    const double elapsed = now - panel->verificationStarted;
    if (panel->pendingOwnVerification
            ? elapsed >= kPendingLimit
            : (shown ? elapsed >= kShownLimit : panel->verificationAttempts >= kFreshAttempts))
        return false;
    ++panel->verificationAttempts;
    // A panel dimmed through its window alpha is raised to 0.02, so that it is not fully
    // transparent while being ordered.
    if (!panel->layerOpacityEnabled && panel->targetAlpha <= kDimming &&
        panel->alphaValue() < kWindowModeFloor)
        panel->setAlphaValue(kWindowModeFloor);
    return true;
}

void FDPanelRenderer::verify(Pass &pass) {
    FDWindowStack fresh;
    if (pass.reordered) {
        FDOwnerStates states;
        fresh = FDReadWindowStacks(false, nullptr, nullptr, &states, nullptr);
    }
    const FDWindowStack &stack = pass.reordered ? fresh : pass.stack;
    QHash<quint64, QList<quint32>> members;
    const double now = LYUptime();
    for (const Verification &record : pass.verifications) {
        FDDimPanel *panel = record.panel;
        if (!panel)
            continue;
        FDScreenContext screen = record.screen;
        if (screen.spaceID) {
            // Read anew, once per Space, because bindings made in this render may have changed the
            // membership the plan was built on.
            if (!members.contains(*screen.spaceID))
                members.insert(*screen.spaceID,
                               spaces_.windowIDsForSpace(*screen.spaceID).value_or(QList<quint32>()));
            screen.windowIDs = FDSpaceWindows(members.value(*screen.spaceID));
        }
        const FDWindowStack rows = FDContextWindows(stack, screen);
        if (FDPlacementValidScope(rows, panel->number(), record.entry, pass.ownPanels,
                                  screen.spaceID.has_value(), screen.cg)) {
            FDMarkPlacementVerified(panel);
            continue;
        }
        // leaveUnplanned has already run, so a panel dropped here is not withdrawn; it only misses
        // strengthen.
        pass.drop(screen.id);
        // Without a current Space the rows are not taken as proof that the panel covers its
        // anchor, so the doubt counts as not above.
        const bool notAbove =
            !screen.spaceID || !screen.current() || !FDPanelAboveAnchor(rows, panel->number(), record.entry);
        // Within the grace of a changed anchor the panel stays as it is and another render is
        // asked for.
        if (panel->sourceHandoffUntil > now) {
            if (scheduleRetry)
                scheduleRetry();
            continue;
        }
        const bool ownActivation = ownActivationValidationUntil && ownActivationValidationUntil() > now;
        // Below a foreign anchor, without proof of covering it, the panel keeps its present alpha;
        // later renders try again until reorderGate refuses.
        if (notAbove && record.entry.anchorPID != ownProcess() && !ownActivation &&
            !panel->pendingOwnVerification)
            continue;
        // A mask that plainly covers the focus goes invisible until it passes.
        FDCancelOpacity(panel);
        LYPlatform().compositor().removeAllAnimations(panel->layer());
        panel->setAlphaValue(panel->layerOpacityEnabled ? 0 : kWindowModeFloor);
        panel->targetAlpha = 0;
        panel->hasVerifiedPlacement = false;
        // Switches reorderGate to its 0.8 s limit; a clock already running is kept, so repeated
        // failures add up.
        panel->pendingOwnVerification = true;
        if (panel->verificationStarted == 0)
            panel->verificationStarted = now;
    }
}

void FDPanelRenderer::leaveUnplanned(const Pass &pass, const QList<FDScreenContext> &screens) {
    const QList<QString> keys = panels_.keys();
    for (const QString &id : keys) {
        if (pass.used.contains(id))
            continue;
        FDDimPanel *panel = panels_.value(id);
        if (!panel) {
            panels_.remove(id);
            continue;
        }
        // The context still exists: its panel fades out but is kept for reuse.
        if (contextNamed(screens, id)) {
            withdrawPanel(panel);
            continue;
        }
        FDHidePanel(panel);
        panel->closePanel();
        panels_.remove(id);
        // Called after the removal, so the receiver finds no panel for the closed context.
        if (contextClosed)
            contextClosed(id);
    }
}

void FDPanelRenderer::strengthen(Pass &pass, const QList<FDScreenContext> &screens,
                                 const FDWindowStack &stack) {
    const double strength = pass.strength;
    const double seconds = animation();
    const bool still = reduceMotion();
    const bool crossFade = !still && !pass.configuration.value("multiFocus").toBool();
    for (const QString &id : std::as_const(pass.used)) {
        FDDimPanel *panel = panels_.value(id);
        const FDScreenContext *screen = contextNamed(screens, id);
        if (!panel || !screen)
            continue;
        std::optional<FDWindowRow> highlight;
        for (const FDWindowRow &row : stack)
            if (row.id == panel->anchorID && row.layer == 0) {
                // Where the anchor is now; the next render compares this row with its own stack to
                // see whether a cross-fade may start from it.
                highlight = row;
                break;
            }
        // Comes first, so that a hand-off starts, goes on or ends before the plain fade below asks
        // whether one is still held.
        FDUpdateHandoff(panel, crossFade, strength, seconds);
        panel->lastHighlight = highlight;
        panel->lastScreen = *screen;
        if (!panel->handoff && std::abs(panel->targetAlpha - strength) > kDimming) {
            // From 0 to 0.5 takes the configured animation; from 0.4 to 0.6, already dimmed, takes
            // 0.12 s; reduced motion jumps.
            const double duration =
                still || seconds <= 0 ? 0 : (panel->targetAlpha > kDimming ? kStrengthChange : seconds);
            FDSetOpacity(panel, strength, duration);
        }
        if (crossFade && seconds > 0)
            keepStandbyVeil(panel, pass.color);
    }
}

void FDPanelRenderer::keepStandbyVeil(FDDimPanel *panel, const QColor &color) {
    if (panel->handoff || !panel->layerOpacityEnabled || !panel->isVisible() ||
        !panel->hasVerifiedPlacement || panel->pendingOwnVerification || panel->level() != 0 ||
        panel->fullShade || !panel->lastScreen)
        return;
    const std::optional<quint64> space = panel->lastScreen->spaceID;
    // A veil on the same frame and Space is only recoloured; any other is closed and replaced.
    if (FDDimPanel *veil = panel->standbyFullVeil;
        veil && veil->frame() == panel->frame() && veil->lastScreen && veil->lastScreen->spaceID == space) {
        veil->shadeView()->setMaskColor(color);
        return;
    }
    FDCloseStandbyVeil(panel);
    FDDimPanel *veil = FDMakePanel(panel->frame());
    veil->lastScreen = panel->lastScreen;
    veil->setCollectionBehavior(panel->collectionBehavior());
    veil->setLevel(kStandbyLevel);
    veil->shadeView()->setMaskColor(color);
    veil->setAlphaValue(kStandbyAlpha);
    veil->targetAlpha = kStandbyAlpha;
    // The window gets its number when ordered in; bound to the Space at once.
    veil->orderFrontRegardless();
    if (space && !spaces_.bindUnderlay(veil->number(), *space)) {
        veil->closePanel();
        return;
    }
    panel->standbyFullVeil = veil;
    LYPlatform().compositor().flush();
}

void FDPanelRenderer::spaceChanged() {
    for (const QPointer<FDDimPanel> &panel : std::as_const(panels_)) {
        if (!panel)
            continue;
        // A running cross-fade ends at its target at once; strengthen builds a new veil when a
        // later render allows one.
        FDStopHandoff(panel);
        FDCloseStandbyVeil(panel);
    }
}

void FDPanelRenderer::reenabled() {
    for (const QPointer<FDDimPanel> &panel : std::as_const(panels_)) {
        if (!panel)
            continue;
        // Sends a hand-off, even one being withdrawn, back towards the strength; the lower bound
        // keeps the duration above zero when no animation is configured.
        if (panel->handoff)
            FDAnimateNativeHandoff(panel, false, strength(), std::max(animation(), kShortestRetarget));
        else if (panel->fadingOut)
            FDCancelOpacity(panel);
    }
}

void FDPanelRenderer::hidePanels() {
    for (const QPointer<FDDimPanel> &panel : std::as_const(panels_))
        if (panel)
            FDHidePanel(panel);
}

void FDPanelRenderer::prepareUniformTarget(const FDWindowRow &target) {
    const double strength = configuration().value("intensity").toDouble();
    for (const QPointer<FDDimPanel> &panel : std::as_const(panels_))
        if (panel)
            FDPrepareUniformTarget(panel, target, strength);
}

quint32 FDPanelRenderer::anchorOf(const QString &context) const {
    const FDDimPanel *panel = panels_.value(context);
    return panel ? panel->anchorID : 0;
}

void FDPanelRenderer::withdrawContext(const QString &context) {
    if (FDDimPanel *panel = panels_.value(context))
        withdrawPanel(panel);
}

void FDPanelRenderer::withdrawPanel(FDDimPanel *panel) {
    if (!panel->isVisible())
        return;
    const bool still = reduceMotion();
    const double exit = FDExitDuration(animation());
    // Sources and destination fade out together; a plain fade would reach only the destination.
    if (panel->handoff) {
        if (still || exit <= 0)
            FDHidePanel(panel);
        else
            FDAnimateNativeHandoff(panel, true, 0, exit);
        return;
    }
    // A panel not verified may cover the focus, so it goes at once instead of fading.
    if (!panel->hasVerifiedPlacement || panel->pendingOwnVerification) {
        FDHidePanel(panel);
        return;
    }
    FDSetOpacity(panel, 0, still ? 0 : exit);
}

void FDPanelRenderer::withdrawPanels() {
    for (const QPointer<FDDimPanel> &panel : std::as_const(panels_))
        if (panel)
            withdrawPanel(panel);
}

void FDPanelRenderer::discardPanels() {
    hidePanels();
    for (const QPointer<FDDimPanel> &panel : std::as_const(panels_))
        if (panel)
            panel->closePanel();
    panels_.clear();
}

void FDPanelRenderer::accessibilityChanged() {
    // Acts only while reduced motion is on: running fades then jump to their targets.
    if (!reduceMotion())
        return;
    for (const QPointer<FDDimPanel> &panel : std::as_const(panels_)) {
        if (!panel)
            continue;
        FDStopHandoff(panel);
        if (panel->opacityTimer)
            FDSetOpacity(panel, panel->targetAlpha, 0);
    }
}

bool FDPanelRenderer::panelsIdle() const {
    for (const QPointer<FDDimPanel> &panel : panels_)
        if (panel &&
            (panel->handoff || panel->opacityTimer || panel->pendingOwnVerification || panel->fadingOut))
            return false;
    return true;
}

QSet<quint32> FDPanelRenderer::panelWindowIDs() const {
    QSet<quint32> ids;
    auto add = [&ids](const FDDimPanel *panel) {
        if (panel && panel->number())
            ids.insert(panel->number());
    };
    // Veils, sources and parked panels are still windows of this program, so their numbers count
    // as well.
    for (const QPointer<FDDimPanel> &panel : panels_) {
        if (!panel)
            continue;
        add(panel);
        add(panel->standbyFullVeil);
        if (panel->handoff) {
            for (const QPointer<FDDimPanel> &source : panel->handoff->sources)
                add(source);
            for (const QPointer<FDDimPanel> &parked : *panel->handoff->parked)
                add(parked);
        }
    }
    return ids;
}

// Attaches panels already dimming at the anchor's level beneath it and marks them verified ahead
// of any render; with anchorID set, a plan naming the same anchor, frame and level finds nothing
// changed.
void FDPanelRenderer::prepareOwnActivation(QWidget *anchor, const QList<FDScreenContext> &contexts) {
    for (const FDScreenContext &context : contexts) {
        FDDimPanel *panel = panels_.value(context.id);
        if (!panel || !panel->isVisible() || !panel->hasVerifiedPlacement || panel->targetAlpha <= kDimming ||
            panel->level() != QYWindowLevel(anchor))
            continue;
        if (panel->parentWindowOf() != anchor) {
            FDDetachOwnUnderlay(panel);
            panel->pinnedDisplayFrame = context.ns;
            panel->attachBelow(anchor);
        }
        panel->setFrame(context.ns);
        panel->anchorID = QYOwnWindowNumber(anchor);
        panel->fullShade = false;
        panel->pendingOwnVerification = false;
        panel->verificationStarted = 0;
        panel->hasVerifiedPlacement = true;
    }
}

// The display is where the window lies now, or none when it is off every display. On the pinned
// frame the panel is only put back; otherwise it is detached, and true tells that at least one
// was.
bool FDPanelRenderer::ownWindowGeometryChanged(QWidget *window, const std::optional<QRectF> &display) {
    bool detached = false;
    for (FDDimPanel *panel : panels_) {
        if (!panel || panel->parentWindowOf() != window)
            continue;
        if (display == panel->pinnedDisplayFrame) {
            panel->setFrame(panel->pinnedDisplayFrame); // the parent dragged it along
        } else {
            FDDetachOwnUnderlay(panel);
            detached = true;
        }
    }
    return detached;
}
