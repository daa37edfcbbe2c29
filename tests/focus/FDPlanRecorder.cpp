/*
 * Stores what each call hands over so that tests can read it back, and tracks which own windows
 * carry panels.
 */
#include "focus/FDPlanRecorder.h"

#include "ui/QYOwnWindow.h"

bool FDPlanRecorder::renderPlan(const FDPlan &plan, const QList<FDScreenContext> &screens,
                                const FDWindowStack &windowStack) {
    state_ = State::Shown;
    plan_ = plan;
    screens_ = screens;
    stack_ = windowStack;
    ++renders_;
    return true;
}

quint32 FDPlanRecorder::anchorOf(const QString &context) const {
    for (const FDPlanEntry &entry : plan_)
        if (entry.screenID == context)
            return entry.anchorID;
    // Means that the last plan has no entry for this context.
    return 0;
}

void FDPlanRecorder::prepareOwnActivation(QWidget *anchor, const QList<FDScreenContext> &contexts) {
    QStringList ids;
    for (const FDScreenContext &context : contexts)
        ids.append(context.id);
    ownActivations_.append(ids);
    ownAnchors_.append(QYOwnWindowNumber(anchor));
    if (!contexts.isEmpty())
        carriers_.insert(anchor, contexts.first().ns);
}

bool FDPlanRecorder::ownWindowGeometryChanged(QWidget *window, const std::optional<QRectF> &display) {
    ownMoves_.append(display);
    const auto carrier = carriers_.constFind(window);
    // An empty display never equals the pinned one, so a carrier that is on no display also counts
    // as having left and is forgotten; the next move of it then returns false.
    if (carrier == carriers_.cend() || display == *carrier)
        return false;
    carriers_.erase(carrier);
    return true;
}
