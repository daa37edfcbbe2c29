#pragma once

#include "focus/FDPlan.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class FDDimPanel;
class LYTimer;

// A cross-fade between anchors, held by its destination panel: the sources
// fade out while the destination fades in along a curve solved so that,
// where they overlap, the total darkness follows one smootherstep from what
// is on screen to the strength. Sources and parked panels belong to the
// record until it ends. Main thread; stale completions are fenced by the
// record's identity and epoch.
struct FDNativeHandoff {
    QList<QPointer<FDDimPanel>> sources{};
    std::shared_ptr<QList<QPointer<FDDimPanel>>> parked = std::make_shared<QList<QPointer<FDDimPanel>>>();
    quint32 destinationID = 0;
    std::shared_ptr<LYTimer> completionTimer{};
    quint64 epoch = 0;
    bool started = false;
    bool withdrawing = false;
    bool preflight = false;
    double strength = 0;
};

// The keyframes (121 each) of every source, then of the destination.
QList<QList<double>> FDNativeHandoffCurves(const QList<double> &sourceAlphas, double destinationAlpha,
                                           double strength);

// Freezes the panel (and the sources of its running hand-off) as sources
// and answers the new destination on the frame; it takes the panel's place.
FDDimPanel *FDBeginNativeHandoff(FDDimPanel *panel, quint32 destinationID, const QRectF &displayFrame);
void FDAnimateNativeHandoff(FDDimPanel *destination, bool withdrawing, double strength, double duration);
void FDUpdateHandoff(FDDimPanel *panel, bool animate, double strength, double duration);
void FDStopHandoff(FDDimPanel *panel);
void FDParkRetired(FDDimPanel *panel, const std::shared_ptr<QList<QPointer<FDDimPanel>>> &parked);
void FDCloseRetired(FDDimPanel *panel);

// The old anchor is still the same opaque window at the highlighted place.
bool FDHandoffSourceValid(const std::optional<FDWindowRow> &highlight, const FDWindowStack &stack);
// The new anchor lies in front of the old one.
bool FDTargetAboveSource(quint32 target, quint32 source, const FDWindowStack &stack);
// The old anchor has left the screen while the new one, a member of the
// current Space, is visible on it: the panel moves without a cross-fade.
bool FDRetiredAnchorHandoff(quint32 oldAnchor, const FDPlanEntry &entry, const FDScreenContext &screen,
                            const FDWindowStack &stack);
