/*
 * Replaces one dim panel by another as the focus moves, without a visible jump in darkness.
 * FDBeginNativeHandoff turns the panel on screen, with whatever an unfinished hand-off left
 * behind, into sources and makes a destination that owns the shared record. FDAnimateNativeHandoff
 * then runs all their opacity curves from one start time, and FDStopHandoff settles the
 * destination and closes the rest. Completions hold weak references and act only while the
 * destination still holds their record, so those of an ended hand-off do nothing. The last three
 * functions judge from window rows whether a cross-fade or a plain move fits.
 */
#include "focus/FDNativeHandoff.h"

#include "base/Dispatch.h"
#include "focus/FDDimPanel.h"
#include "focus/FDTrace.h"
#include "platform/Compositor.h"
#include "platform/Platform.h"

#include <QHash>
#include <algorithm>

namespace {

constexpr int kKeyframes = 121;
constexpr qsizetype kMostSources = 16;
constexpr double kStartLimit = 0.8;
constexpr double kSafetyMargin = 1.0;
constexpr double kParkDelay = 0.1;

void dropTimer(FDNativeHandoff &record) {
    if (record.completionTimer)
        record.completionTimer->invalidate();
    record.completionTimer.reset();
}

// What the panel's cross-fade ends in, once it ended well.
void handoffCompleted(const QPointer<FDDimPanel> &panel, const std::weak_ptr<FDNativeHandoff> &weak,
                      quint64 epoch) {
    // Both the animation's end and the fallback timer lead here. Whichever comes first makes
    // FDStopHandoff clear panel->handoff, so the second fails the record test; a restarted fade
    // keeps its record but raises the epoch, which stops the completion of the earlier run.
    const std::shared_ptr<FDNativeHandoff> record = weak.lock();
    if (!panel || !record || panel->handoff != record || record->epoch != epoch)
        return;
    const bool withdrawing = record->withdrawing;
    FDStopHandoff(panel);
    if (withdrawing)
        FDHidePanel(panel);
}

} // namespace

QList<QList<double>> FDNativeHandoffCurves(const QList<double> &sourceAlphas, double destinationAlpha,
                                           double strength) {
    // Stacked panels multiply the light they let through: 0.5 over 0.2 passes 0.5 * 0.8 = 0.4, a
    // darkness of 0.6.
    double transmittance = 1 - destinationAlpha;
    for (double alpha : sourceAlphas)
        transmittance *= 1 - alpha;
    const double start = 1 - transmittance;
    QList<QList<double>> curves(sourceAlphas.size() + 1);
    for (int k = 0; k < kKeyframes; ++k) {
        const double s = FDSmootherstep(double(k) / (kKeyframes - 1));
        double product = 1;
        for (qsizetype j = 0; j < sourceAlphas.size(); ++j) {
            const double value = sourceAlphas[j] * (1 - s);
            curves[j] << value;
            product *= 1 - value;
        }
        // The destination adds what the fading sources leave open. With one source at 0.5, a
        // destination at 0 and a strength of 0.5, at s = 0.5 the source is 0.25 and the
        // destination 1 - 0.5 / 0.75 = 0.33, so the total stays 0.5. A fully opaque source makes
        // product 0 at the first keyframe; the destination then keeps its own alpha instead of
        // dividing by it.
        const double destination =
            product > 1e-9 ? 1 - (1 - (start + s * (strength - start))) / product : destinationAlpha;
        curves.last() << std::clamp(destination, 0.0, 1.0);
    }
    return curves;
}

// Makes the panel invisible at once but closes it 0.1 s later. The timer closes only a panel still
// in the list, so one that FDStopHandoff has closed and cleared meanwhile is not closed again.
void FDParkRetired(FDDimPanel *panel, const std::shared_ptr<QList<QPointer<FDDimPanel>>> &parked) {
    FDCancelOpacity(panel);
    panel->setAlphaValue(0);
    panel->targetAlpha = 0;
    parked->append(panel);
    LYMainAfter(kParkDelay, [list = std::weak_ptr(parked), weak = QPointer<FDDimPanel>(panel)] {
        const auto held = list.lock();
        if (!held || !weak || !held->contains(weak))
            return;
        held->removeAll(weak);
        FDCloseRetired(weak);
    });
}

void FDCloseRetired(FDDimPanel *panel) {
    if (!panel)
        return;
    FDCancelOpacity(panel);
    panel->setAlphaValue(0);
    panel->targetAlpha = 0;
    FDCloseStandbyVeil(panel);
    FDDetachOwnUnderlay(panel);
    panel->closePanel();
}

FDDimPanel *FDBeginNativeHandoff(FDDimPanel *panel, quint32 destinationID, const QRectF &displayFrame) {
    QList<QPointer<FDDimPanel>> listed;
    std::shared_ptr<QList<QPointer<FDDimPanel>>> parked;
    if (const std::shared_ptr<FDNativeHandoff> previous = panel->handoff) {
        // The new record inherits the old one's sources and parked panels, which would otherwise
        // have no owner left to close them; the raised epoch shuts out a late completion of the
        // old fade.
        ++previous->epoch;
        dropTimer(*previous);
        listed = previous->sources;
        parked = previous->parked;
        panel->handoff.reset();
    }
    if (!parked)
        parked = std::make_shared<QList<QPointer<FDDimPanel>>>();
    // The panel goes last, so it survives a merge with an earlier source below the same window and
    // is always among the sources kept.
    listed << panel;
    for (const QPointer<FDDimPanel> &source : listed)
        if (source)
            FDCancelOpacity(source);

    // Two panels below one window show as one of their combined darkness.
    QList<QPointer<FDDimPanel>> sources;
    QHash<quint32, FDDimPanel *> byAnchor;
    for (const QPointer<FDDimPanel> &source : listed) {
        if (!source)
            continue;
        if (source->anchorID) {
            // The later panel takes on both: alphas 0.3 and 0.5 become 1 - 0.7 * 0.5 = 0.65. This
            // is set before the earlier one is parked, since parking zeroes its alpha.
            if (FDDimPanel *earlier = byAnchor.value(source->anchorID)) {
                source->setAlphaValue(1 - (1 - earlier->alphaValue()) * (1 - source->alphaValue()));
                sources.removeAll(earlier);
                FDParkRetired(earlier, parked);
            }
            byAnchor.insert(source->anchorID, source);
        }
        sources << source;
    }
    if (sources.size() > kMostSources) {
        double product = 1;
        for (const QPointer<FDDimPanel> &source : sources)
            product *= 1 - source->alphaValue();
        for (const QPointer<FDDimPanel> &source : sources)
            if (source != panel)
                FDParkRetired(source, parked);
        panel->setAlphaValue(1 - product);
        sources = {panel};
    }

    FDDimPanel *destination = FDMakePanel(displayFrame);
    destination->setCollectionBehavior(panel->collectionBehavior());
    // The veil changes owner; left on the old panel it would be closed along with it in
    // FDCloseRetired.
    destination->standbyFullVeil = panel->standbyFullVeil;
    panel->standbyFullVeil = nullptr;
    auto record = std::make_shared<FDNativeHandoff>();
    record->sources = sources;
    record->parked = parked;
    record->destinationID = destinationID;
    destination->handoff = record;
    // A cross-fade that never starts leaves no two half-dark panels behind.
    record->completionTimer = LYTimer::scheduled(
        kStartLimit, false, [weak = std::weak_ptr(record), target = QPointer<FDDimPanel>(destination)] {
            const auto held = weak.lock();
            if (held && target && target->handoff == held && !held->started)
                FDHidePanel(target);
        });
    FDTrace(QStringLiteral("native-handoff-begin"), destination, {});
    return destination;
}

void FDAnimateNativeHandoff(FDDimPanel *destination, bool withdrawing, double strength, double duration) {
    const std::shared_ptr<FDNativeHandoff> record = destination->handoff;
    if (!record)
        return;
    record->started = true;
    record->withdrawing = withdrawing;
    record->strength = strength;
    QList<FDDimPanel *> panels;
    for (const QPointer<FDDimPanel> &source : record->sources)
        if (source)
            panels << source.data();
    // Destination last, matching the order of FDNativeHandoffCurves, since panels and curves are
    // paired by index.
    panels << destination;
    QList<double> alphas;
    for (FDDimPanel *panel : panels) {
        FDCancelOpacity(panel);
        if (panel != destination)
            alphas << panel->alphaValue();
    }
    QList<QList<double>> curves;
    if (withdrawing) {
        for (FDDimPanel *panel : panels) {
            const double alpha = panel->alphaValue();
            QList<double> values;
            for (int k = 0; k < kKeyframes; ++k)
                values << alpha * (1 - FDSmootherstep(double(k) / (kKeyframes - 1)));
            curves << values;
        }
    } else {
        curves = FDNativeHandoffCurves(alphas, destination->alphaValue(), strength);
    }
    Compositor &layers = LYPlatform().compositor();
    // One begin time for all keeps the curves in step; the solved total darkness holds only while
    // every panel is at the same keyframe.
    const double begin = layers.currentMediaTime();
    for (qsizetype i = 0; i < panels.size(); ++i) {
        FDDimPanel *panel = panels[i];
        const double from = panel->alphaValue();
        const double target = panel == destination && !withdrawing ? strength : 0;
        LYOpacityAnimation animation{.values = curves[i], .duration = duration, .beginTime = begin};
        panel->targetAlpha = target;
        panel->setAlphaValue(target);
        panel->nativeOpacityFrom = from;
        panel->nativeOpacityAnimating = true;
        if (panel == destination) {
            const quint64 epoch = ++record->epoch;
            dropTimer(*record);
            auto complete = [weak = QPointer<FDDimPanel>(destination), held = std::weak_ptr(record), epoch] {
                handoffCompleted(weak, held, epoch);
            };
            animation.didStop = FDOpacityCompletion(complete);
            record->completionTimer = LYTimer::scheduled(duration + kSafetyMargin, false, complete);
        }
        layers.addAnimation(panel->layer(), FDOpacityKey, std::move(animation));
    }
    destination->fadingOut = withdrawing;
    layers.flush();
    FDTrace(QStringLiteral("native-handoff-animate"), destination, {});
}

void FDUpdateHandoff(FDDimPanel *panel, bool animate, double strength, double duration) {
    const std::shared_ptr<FDNativeHandoff> record = panel->handoff;
    if (!record || record->preflight)
        return;
    if (animate && duration > 0) {
        // A repeated read of the same focus does not replay the fade.
        if (record->started && std::abs(record->strength - strength) <= 0.001)
            return;
        FDAnimateNativeHandoff(panel, false, strength, duration);
        return;
    }
    // FDStopHandoff applies targetAlpha, so the strength has to be set first.
    panel->targetAlpha = strength;
    FDStopHandoff(panel);
}

void FDStopHandoff(FDDimPanel *panel) {
    const std::shared_ptr<FDNativeHandoff> record = panel->handoff;
    if (!record)
        return;
    panel->handoff.reset();
    ++record->epoch;
    dropTimer(*record);
    FDCancelOpacity(panel);
    panel->setAlphaValue(panel->targetAlpha);
    for (const QPointer<FDDimPanel> &source : record->sources)
        FDCloseRetired(source);
    const QList<QPointer<FDDimPanel>> parked = *record->parked;
    for (const QPointer<FDDimPanel> &retired : parked)
        FDCloseRetired(retired);
    // Emptying the list also disarms the delayed closes set up by FDParkRetired.
    record->parked->clear();
    FDTrace(QStringLiteral("native-handoff-stop"), panel, {});
}

bool FDHandoffSourceValid(const std::optional<FDWindowRow> &highlight, const FDWindowStack &stack) {
    if (!highlight)
        return false;
    for (const FDWindowRow &row : stack) {
        // The first row with the same id and owner, at layer 0 and nearly opaque, decides; its
        // frame must match exactly and not be empty.
        if (row.id != highlight->id || row.pid != highlight->pid || row.layer != 0 || row.alpha <= 0.99)
            continue;
        return row.rect == highlight->rect && !row.rect.isEmpty();
    }
    return false;
}

// Rows run from front to back, so the target counts as above when it turns up before the source. A
// source that is not in the stack answers false.
bool FDTargetAboveSource(quint32 target, quint32 source, const FDWindowStack &stack) {
    bool seen = false;
    for (const FDWindowRow &row : stack) {
        if (row.id == source)
            return seen;
        seen = seen || row.id == target;
    }
    return false;
}

bool FDRetiredAnchorHandoff(quint32 oldAnchor, const FDPlanEntry &entry, const FDScreenContext &screen,
                            const FDWindowStack &stack) {
    if (oldAnchor == 0 || oldAnchor == entry.anchorID)
        return false;
    if (!screen.isCurrent.value_or(false) || !screen.windowIDs || !screen.windowIDs->contains(entry.anchorID))
        return false;
    const FDWindowRow *anchor = nullptr;
    for (const FDWindowRow &row : stack) {
        // A row that does not say may still be on screen.
        if (row.id == oldAnchor && row.alpha > 0.01 && row.onScreen.value_or(true))
            return false;
        if (row.id == entry.anchorID && row.pid == entry.anchorPID)
            anchor = &row;
    }
    // Here an unknown onScreen does not count as on screen, unlike for the old anchor: either
    // doubt leads to false.
    return anchor && anchor->layer == 0 && anchor->alpha > 0.01 && anchor->onScreen == true &&
           FDOverlaps(anchor->rect, screen.cg);
}
