#include "focus/FDPlanRecorder.h"

bool FDPlanRecorder::renderPlan(const FDPlan &plan, const QList<FDScreenContext> &screens,
                                const FDWindowStack &) {
    state_ = State::Shown;
    plan_ = plan;
    screens_ = screens;
    ++renders_;
    return true;
}
