#include "focus/FDPlanRecorder.h"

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
    return 0;
}
