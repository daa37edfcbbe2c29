#pragma once

#include "focus/FDDimPanel.h"
#include "focus/FDRenderer.h"
#include "focus/LYFocusSpaces.h"

#include <QColor>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <functional>

// Shows the dim plan with one panel per screen context: creates or reuses
// the context's panel, moves it to the context's frame and level, orders it
// directly below its anchor (or in front as a shade), cross-fades when the
// anchor moves within a context, verifies every placement against the
// window server, and fades the verified panels to the strength. A steady
// plan costs no window-server writes.
//
// Placement verification: a panel is re-ordered while its check fails at
// most twice when fresh, for 4 s while shown and for 0.8 s once it was made
// invisible for covering its anchor; then it is hidden. A panel whose anchor
// just moved (another context took the old one, or it closed) gets 0.2 s of
// grace, during which a failed check only asks for a new tick after 8 ms.
// Main thread.
class FDPanelRenderer : public FDRenderer {
  public:
    FDPanelRenderer();
    ~FDPanelRenderer() override;

    // Set by the controller.
    std::function<QJsonObject()> configuration;
    // Uptime until which this program's own activation is being validated.
    std::function<double()> ownActivationValidationUntil;
    // A new tick 8 ms from now, unless the controller moved on meanwhile.
    std::function<void()> scheduleRetry;
    // Whether Mission Control shows, the dimmer then suspended; asked by
    // every render the caller has not checked for it. None: never.
    std::function<bool()> suspendForMissionControl;
    // A context left the screens and its panel was closed.
    std::function<void(const QString &context)> contextClosed;

    bool renderPlan(const FDPlan &plan, const QList<FDScreenContext> &screens,
                    const FDWindowStack &windowStack) override;
    void hidePanels() override;
    void withdrawPanels() override;
    quint32 anchorOf(const QString &context) const override;
    void withdrawContext(const QString &context) override;
    void discardPanels() override;
    bool panelsIdle() const override;
    QSet<quint32> panelWindowIDs() const override;

    void withdrawPanel(FDDimPanel *panel);
    // The reduce-motion setting changed: transitions end at once.
    void accessibilityChanged();
    // The active Space changed: hand-offs end and the standby veils, bound to
    // the Space just left, are closed.
    void spaceChanged();
    // The dimmer was turned on again: every running hand-off turns towards
    // the strength and every fade-out stops where it stands, so the panels
    // go on from what is on screen instead of vanishing first.
    void reenabled();
    static bool reduceMotion();

    // By context id.
    FDDimPanel *panel(const QString &context) const { return panels_.value(context); }
    QList<QString> contexts() const { return panels_.keys(); }
    const FDWindowStack &latestNativeStack() const override { return latestNativeStack_; }
    void prepareUniformTarget(const FDWindowRow &target) override;
    void prepareOwnActivation(QWidget *anchor, const QList<FDScreenContext> &contexts) override;
    bool ownWindowGeometryChanged(QWidget *window, const std::optional<QRectF> &display) override;

  private:
    struct Verification {
        QPointer<FDDimPanel> panel;
        FDPlanEntry entry;
        FDScreenContext screen;
    };
    struct Pass;

    void placeEntry(Pass &pass, const FDPlanEntry &entry);
    bool reorderGate(FDDimPanel *panel, bool shown) const;
    void verify(Pass &pass);
    void strengthen(Pass &pass, const QList<FDScreenContext> &screens, const FDWindowStack &stack);
    // Keeps a faint full-frame veil in front of a steady underlay, ready for
    // the next hand-off; reused while frame and Space stay.
    void keepStandbyVeil(FDDimPanel *panel, const QColor &color);
    void leaveUnplanned(const Pass &pass, const QList<FDScreenContext> &screens);
    double animation() const;
    double strength() const;

    QMap<QString, QPointer<FDDimPanel>> panels_;
    FDWindowStack latestNativeStack_;
    LYFocusSpaces spaces_;
};

// The panel's placement passed its check.
void FDMarkPlacementVerified(FDDimPanel *panel);
