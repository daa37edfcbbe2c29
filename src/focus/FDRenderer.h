#pragma once

#include "focus/FDPlan.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <optional>

class QWidget;

// What the dimmer asks of its overlay panels. Main thread.
class FDRenderer {
  public:
    virtual ~FDRenderer() = default;

    // Carries out the plan over the planned contexts; false while the
    // placement of a planned context is not confirmed yet.
    virtual bool renderPlan(const FDPlan &plan, const QList<FDScreenContext> &screens,
                            const FDWindowStack &windowStack) = 0;
    // Every panel out at once, at alpha 0.
    virtual void hidePanels() = 0;
    // Every panel faded out.
    virtual void withdrawPanels() = 0;
    // Every panel closed and dropped.
    virtual void discardPanels() = 0;
    // No panel is in a hand-off, an animation, a pending verification or a
    // fade-out.
    virtual bool panelsIdle() const = 0;
    // The window numbers of the panels, their standby veils and hand-off
    // sources, which no plan may use.
    virtual QSet<quint32> panelWindowIDs() const = 0;
    // The window the context's panel is anchored on; 0 without one.
    virtual quint32 anchorOf(const QString &context) const = 0;
    // The context's panel faded out: its display's desktop was clicked.
    virtual void withdrawContext(const QString &context) = 0;
    // The window stack of the last render, front to back.
    virtual const FDWindowStack &latestNativeStack() const = 0;
    // An announced activation of the target: a uniform pre-fade where the
    // target will cover the lit window.
    virtual void prepareUniformTarget(const FDWindowRow &target) = 0;
    // One of this program's windows is about to come to the front: each
    // shown, placed panel of the contexts at the anchor's level becomes the
    // anchor's child, ordered below it and pinned to the context's display,
    // so the window server carries it along. Nothing fades.
    virtual void prepareOwnActivation(QWidget *anchor, const QList<FDScreenContext> &contexts) = 0;
    // An own window moved or was resized, now on the display of that frame
    // (interface coordinates; none off every display): its children stay on
    // their pinned display, or are detached when it left it. True when one
    // was detached.
    virtual bool ownWindowGeometryChanged(QWidget *window, const std::optional<QRectF> &display) = 0;
};
