#pragma once

#include "focus/FDRenderer.h"

#include <QHash>
#include <QStringList>

// Keeps what the panels are asked to show, without drawing any: the plan of
// the last render and whether the panels stand shown, hidden, withdrawn or
// discarded. Every render counts as placed, and nothing is ever in motion.
class FDPlanRecorder : public FDRenderer {
  public:
    enum class State { None, Shown, Hidden, Withdrawn, Discarded };

    bool renderPlan(const FDPlan &plan, const QList<FDScreenContext> &screens,
                    const FDWindowStack &windowStack) override;
    void hidePanels() override { state_ = State::Hidden; }
    void withdrawPanels() override { state_ = State::Withdrawn; }
    void discardPanels() override { state_ = State::Discarded; }
    bool panelsIdle() const override { return true; }
    QSet<quint32> panelWindowIDs() const override { return {}; }
    // The anchor of the context's entry in the last plan.
    quint32 anchorOf(const QString &context) const override;
    void withdrawContext(const QString &context) override { withdrawnContexts_.append(context); }
    const QStringList &withdrawnContexts() const { return withdrawnContexts_; }
    const FDWindowStack &latestNativeStack() const override { return stack_; }
    void prepareUniformTarget(const FDWindowRow &target) override { preparedTargets_.append(target); }
    const QList<FDWindowRow> &preparedTargets() const { return preparedTargets_; }
    // The contexts handed over at each own activation, and the anchor's
    // window number; the anchor keeps the first context's display.
    void prepareOwnActivation(QWidget *anchor, const QList<FDScreenContext> &contexts) override;
    const QList<QStringList> &ownActivations() const { return ownActivations_; }
    const QList<quint32> &ownAnchors() const { return ownAnchors_; }
    // A window that carries the panels keeps them while it stays on their
    // display and lets them go when it leaves (true then).
    bool ownWindowGeometryChanged(QWidget *window, const std::optional<QRectF> &display) override;
    // The displays each moved own window was handed over with.
    const QList<std::optional<QRectF>> &ownMoves() const { return ownMoves_; }

    State state() const { return state_; }
    // The last plan rendered and its contexts.
    const FDPlan &plan() const { return plan_; }
    const QList<FDScreenContext> &screens() const { return screens_; }
    int renders() const { return renders_; }

  private:
    State state_ = State::None;
    FDPlan plan_;
    QList<FDScreenContext> screens_;
    int renders_ = 0;
    QStringList withdrawnContexts_;
    QList<QStringList> ownActivations_;
    QList<quint32> ownAnchors_;
    QList<std::optional<QRectF>> ownMoves_;
    QHash<const QWidget *, QRectF> carriers_; // anchor -> the display its panels are pinned to
    FDWindowStack stack_;
    QList<FDWindowRow> preparedTargets_;
};
