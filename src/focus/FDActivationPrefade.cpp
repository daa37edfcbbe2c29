/*
 * Moves the darkness shown by several stacked panels onto one veil before a window switch.
 * FDPrepareUniformTarget first runs its checks, then folds the panels of a running hand-off and
 * the underlay into the veil, and records this as a new hand-off in its preflight state. A timer
 * owned by that record fades back if the record is still waiting when it fires.
 */
#include "focus/FDActivationPrefade.h"

#include "base/Dispatch.h"
#include "focus/FDDimPanel.h"
#include "focus/FDNativeHandoff.h"
#include "focus/FDTrace.h"

namespace {

constexpr double kPreflight = 0.5;
constexpr double kReturn = 0.32;
constexpr int kVeilLevel = 1;

// On a context of a known current Space: one whose "isCurrent" is missing
// does not count here.
bool steadyUnderlay(const FDDimPanel *panel) {
    // A running opacity animation is accepted only when the panel has a hand-off.
    return panel->lastScreen && panel->lastScreen->isCurrent == true && panel->layerOpacityEnabled &&
           panel->isVisible() && panel->hasVerifiedPlacement && !panel->pendingOwnVerification &&
           panel->level() == 0 && !panel->fullShade && (panel->handoff || !panel->nativeOpacityAnimating);
}

// A veil already taking part in the hand-off goes before the standby one; sources destroyed
// meanwhile are skipped.
FDDimPanel *veilOf(const FDDimPanel *panel) {
    if (panel->handoff)
        for (const QPointer<FDDimPanel> &source : panel->handoff->sources)
            if (source && source->level() == kVeilLevel)
                return source;
    return panel->standbyFullVeil;
}

} // namespace

bool FDContainingDestination(const std::optional<FDWindowRow> &source,
                             const std::optional<FDWindowRow> &target) {
    if (!source || !target || target->id == 0 || source->id == target->id)
        return false;
    if (source->rect.isEmpty() || target->rect.isEmpty())
        return false;
    // Equal frames count as contained, so a target exactly over the lit window qualifies.
    return target->layer == 0 && target->alpha > 0.99 && target->rect.contains(source->rect);
}

bool FDPrepareUniformTarget(FDDimPanel *panel, const FDWindowRow &target, double strength) {
    if (!steadyUnderlay(panel) || !FDContainingDestination(panel->lastHighlight, target))
        return false;
    const std::shared_ptr<FDNativeHandoff> old = panel->handoff;
    if (old && old->preflight && old->destinationID == target.id)
        return false; // already prepared
    // This is the last check that can refuse; up to here no panel has been changed, so false
    // leaves the picture as it was.
    FDDimPanel *veil = veilOf(panel);
    if (!veil || !veil->isVisible())
        return false;
    // A veil from the old hand-off makes the standby veil surplus, and it is closed. Otherwise the
    // standby veil itself is used and passes into the new record's sources.
    const bool veilWasSource = veil != panel->standbyFullVeil;
    if (veilWasSource && panel->standbyFullVeil) {
        panel->standbyFullVeil->orderOut();
        panel->standbyFullVeil->closePanel();
    }
    panel->standbyFullVeil = nullptr;

    QList<QPointer<FDDimPanel>> sources;
    if (old) {
        for (const QPointer<FDDimPanel> &source : old->sources)
            if (source && source != veil)
                sources.append(source);
        // The old record's timer is stopped so that it can't act on panels that now belong to the
        // new record.
        ++old->epoch;
        if (old->completionTimer)
            old->completionTimer->invalidate();
        old->completionTimer.reset();
    }
    // What shows through all of them now: the veil takes exactly that.
    QList<FDDimPanel *> folded;
    for (const QPointer<FDDimPanel> &source : sources)
        folded.append(source);
    folded.append(panel);
    if (veilWasSource)
        folded.append(veil);
    // Light passes through stacked panels as a product. Opacities of 0.5 and 0.4 let 0.5 times
    // 0.6, or 0.3, through, so the veil gets 0.7.
    double through = 1;
    for (FDDimPanel *each : folded) {
        FDCancelOpacity(each);
        through *= 1 - each->alphaValue();
        each->setAlphaValue(0);
    }
    // If nothing was dark, the veil starts at the requested strength.
    const double darkness = 1 - through > 0 ? 1 - through : strength;
    veil->setAlphaValue(darkness);
    veil->targetAlpha = darkness;
    sources.append(veil);

    auto record = std::make_shared<FDNativeHandoff>();
    record->sources = sources;
    if (old)
        record->parked = old->parked;
    record->destinationID = target.id;
    record->preflight = true;
    record->strength = strength;
    panel->handoff = record;
    panel->targetAlpha = strength;
    // The record holds the timer, so the callback holds the record weakly; a strong reference
    // would keep both alive.
    record->completionTimer = LYTimer::scheduled(
        kPreflight, false, [weak = std::weak_ptr(record), held = QPointer<FDDimPanel>(panel), strength] {
            const std::shared_ptr<FDNativeHandoff> still = weak.lock();
            // A newer hand-off, or one whose preflight has ended, makes this timer do nothing.
            if (!still || !held || held->handoff != still || !still->preflight)
                return;
            still->preflight = false;
            FDAnimateNativeHandoff(held, false, strength, kReturn);
        });
    FDTrace(QStringLiteral("uniform-preflight"), panel, {{"destination", qint64(target.id)}});
    return true;
}
