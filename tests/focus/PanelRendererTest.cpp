#include "focus/FDDimPanel.h"
#include "focus/FDNativeHandoff.h"
#include "focus/FDPanelRenderer.h"
#include "focus/FDPlacement.h"
#include "focus/FDScreenDescriptor.h"
#include "focus/FDWindowStacks.h"
#include "focus/FocusWorld.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/sim/SimOwnWindows.h"
#include "platform/sim/SimWindowServer.h"
#include "ui/QYOwnWindow.h"

#include <QJsonArray>
#include <memory>
#include <random>

namespace {

// The renderer alone on the simulated desktop of FocusWorld, with the
// contexts and stacks read from it as the dimmer reads them.
class PanelRendererTest : public FocusWorld {
  protected:
    PanelRendererTest() {
        second = &editor.addWindow({.title = "Second", .frame = QRectF(300, 200, 700, 500)});
        renderer.configuration = [this] { return configuration; };
        renderer.ownActivationValidationUntil = [] { return 0.0; };
        configuration = FDDefaultSettings();
        configuration["intensity"] = 0.69;
        configuration["animation"] = 0;
    }
    ~PanelRendererTest() override { renderer.discardPanels(); }

    QList<FDScreenContext> screens() { return *spaces_.contextsForScreens(FDDisplayDescriptors()); }
    FDWindowStack stack() {
        FDOwnerStates states;
        return FDReadWindowStacks(false, nullptr, nullptr, &states, nullptr);
    }
    bool render(const FDPlan &plan) { return renderer.renderPlan(plan, screens(), stack()); }
    // The dimmer on its own panels, started and settled.
    FDPanelRenderer &startedWithPanels() {
        dimmer = std::make_unique<LYFocusDimmer>(LYDataFile(LYFocusFileName));
        dimmer->start();
        settle();
        return dynamic_cast<FDPanelRenderer &>(dimmer->renderer());
    }
    FDPlan on(const SimWindow &laptopAnchor) { return {under(laptopShown(), laptopAnchor)}; }
    FDDimPanel *laptopPanel() { return renderer.panel(laptopShown()); }
    // A render whose handed-in stack and fresh read both show the panel in
    // front of the anchor, whatever the window server did.
    bool renderAfterStaleReads(const FDPlan &plan, const FDDimPanel *panel, const SimWindow &anchor) {
        for (LYWindowListScope scope : {LYWindowListScope::OnScreenOnly, LYWindowListScope::All}) {
            const QVariantList rows = panelInFront(scope, panel, anchor);
            for (int read = 0; read < 2; ++read)
                desktop().windowServer().answerNextList(scope, rows);
        }
        return renderer.renderPlan(plan, screens(), stack());
    }
    static QVariantList panelInFront(LYWindowListScope scope, const FDDimPanel *panel,
                                     const SimWindow &anchor) {
        QVariantList rows = LYPlatform().windowServer().copyWindowList(scope, false);
        auto numbered = [&rows](quint32 number) {
            for (qsizetype i = 0; i < rows.size(); ++i)
                if (rows[i].toMap().value(LYWindowNumberKey).toUInt() == number)
                    return i;
            return qsizetype(-1);
        };
        const QVariant row = rows.takeAt(numbered(panel->number()));
        rows.insert(numbered(anchor.number()), row);
        return rows;
    }
    SimOwnWindows::Counts counts(const FDDimPanel *panel) {
        return desktop().ownWindows().counts(panel->number());
    }
    // The window directly in front of the panel in the window server's order.
    quint32 inFrontOf(const FDDimPanel *panel) {
        const QList<quint32> order = desktop().windowOrder();
        const qsizetype at = order.indexOf(panel->number());
        return at > 0 ? order[at - 1] : 0;
    }

    FDPanelRenderer renderer;
    LYFocusSpaces spaces_;
    QJsonObject configuration;
    SimWindow *second = nullptr;
};

// The panel below a back window brought to the front moves with one
// order-below and keeps its darkness: no order-out, no alpha write.
TEST_F(PanelRendererTest, AWindowBroughtToTheFrontCostsOneOrderBelowAndNoAlphaWrite) {
    ASSERT_TRUE(render(on(*document)));
    FDDimPanel *panel = laptopPanel();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(inFrontOf(panel), document->number());
    EXPECT_TRUE(panel->hasVerifiedPlacement);
    EXPECT_NEAR(panel->alphaValue(), 0.69, 1e-6);

    const quint32 number = panel->number();
    const SimOwnWindows::Counts before = counts(panel);
    const int writes = panel->alphaWrites();
    second->raise();
    ASSERT_TRUE(render(on(*second)));
    EXPECT_EQ(laptopPanel(), panel);
    EXPECT_EQ(panel->number(), number);
    EXPECT_EQ(counts(panel).orderBelow, before.orderBelow + 1);
    EXPECT_EQ(counts(panel).orderFront, before.orderFront);
    EXPECT_EQ(counts(panel).orderOut, 0);
    EXPECT_EQ(panel->alphaWrites(), writes);
    EXPECT_NEAR(panel->alphaValue(), 0.69, 1e-6);
    EXPECT_EQ(inFrontOf(panel), second->number());

    // Twenty-four rapid alternations: every render places, nothing is written.
    for (int i = 0; i < 24; ++i) {
        SimWindow *anchor = i % 2 ? second : document;
        anchor->raise();
        ASSERT_TRUE(render(on(*anchor))) << i;
        EXPECT_EQ(inFrontOf(panel), anchor->number()) << i;
    }
    EXPECT_EQ(panel->alphaWrites(), writes);
    EXPECT_EQ(counts(panel).orderOut, 0);
    EXPECT_EQ(counts(panel).orderBelow, before.orderBelow + 25);
}

// Before one of the program's windows comes to the front, the shown panel of
// its context becomes that window's child right below it, pinned to the
// display and keeping its darkness; a panel of another level stays as it is.
TEST_F(PanelRendererTest, AnOwnActivationTakesThePanelAlongBelowTheWindow) {
    ASSERT_TRUE(render(on(*document)));
    FDDimPanel *panel = laptopPanel();
    std::unique_ptr<QWidget> floating(QYMakeWindow<QWidget>(QYWindowKind::Panel));
    std::unique_ptr<QWidget> own(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    for (QWidget *window : {floating.get(), own.get()}) {
        QYSetWindowFrame(window, QRectF(300, 300, 400, 300));
        window->show();
    }
    FDScreenContext laptop;
    for (const FDScreenContext &context : screens())
        if (context.id == laptopShown())
            laptop = context;

    renderer.prepareOwnActivation(floating.get(), {laptop});
    EXPECT_EQ(panel->parentWindowOf(), nullptr) << "level 3";
    renderer.prepareOwnActivation(own.get(), {laptop});
    EXPECT_EQ(panel->parentWindowOf(), own.get());
    EXPECT_EQ(inFrontOf(panel), QYOwnWindowNumber(own.get()));
    EXPECT_EQ(panel->anchorID, QYOwnWindowNumber(own.get()));
    EXPECT_EQ(panel->frame(), laptop.ns);
    EXPECT_EQ(panel->pinnedDisplayFrame, laptop.ns);
    EXPECT_NEAR(panel->alphaValue(), 0.69, 1e-6);

    // Moved within its display the window keeps the panel there; moved to
    // the other display it lets the panel go.
    QYSetWindowFrame(own.get(), QRectF(500, 400, 400, 300));
    EXPECT_FALSE(renderer.ownWindowGeometryChanged(own.get(), laptop.ns));
    EXPECT_EQ(panel->parentWindowOf(), own.get());
    EXPECT_EQ(panel->frame(), laptop.ns);
    EXPECT_TRUE(renderer.ownWindowGeometryChanged(own.get(), QRectF(1512, -98, 1920, 1080)));
    EXPECT_EQ(panel->parentWindowOf(), nullptr);
}

// A panel becomes the child of one of the program's windows only on that
// window's display: a window reaching over from the external display is
// an anchor like any other.
TEST_F(PanelRendererTest, APanelIsAnOwnWindowsChildOnlyOnThatWindowsDisplay) {
    std::unique_ptr<QWidget> own(QYMakeWindow<QWidget>(QYWindowKind::Regular));
    own->show();
    QYSetWindowFrame(own.get(), QRectF(1300, 300, 600, 300));
    spaces().moveWindow(QYOwnWindowNumber(own.get()), shownSpace);
    const FDPlanEntry entry{.screenID = laptopShown(),
                            .kind = FDPlanKind::Underlay,
                            .anchorID = QYOwnWindowNumber(own.get()),
                            .anchorPID = desktop().ownApplication().pid(),
                            .highlightedIDs = {QYOwnWindowNumber(own.get())}};
    ASSERT_TRUE(render({entry}));
    EXPECT_EQ(laptopPanel()->parentWindowOf(), nullptr);
    EXPECT_EQ(inFrontOf(laptopPanel()), entry.anchorID);

    QYSetWindowFrame(own.get(), QRectF(300, 300, 600, 300));
    ASSERT_TRUE(render({entry}));
    EXPECT_EQ(laptopPanel()->parentWindowOf(), own.get());
}

// A render that the dimmer has not checked for Mission Control checks it
// itself: while it shows, nothing is placed or shown.
TEST_F(PanelRendererTest, ARenderDuringMissionControlShowsNothing) {
    FDPanelRenderer *panels = &startedWithPanels();
    ASSERT_TRUE(panels->panel(laptopShown()));
    showMissionControl();
    after(0.5);
    ASSERT_TRUE(dimmer->missionControlShowing());
    const QList<QString> contexts = panels->contexts();
    EXPECT_FALSE(panels->renderPlan(on(*document), screens(), stack()));
    EXPECT_FALSE(panels->renderPlan({}, {}, {}));
    ASSERT_EQ(panels->contexts(), contexts);
    for (const QString &context : contexts)
        EXPECT_FALSE(panels->panel(context)->isVisible()) << context.toStdString();
}

TEST_F(PanelRendererTest, TwoCorrectDisplaysCostNoWritesAtAll) {
    const FDPlan plan{under(laptopShown(), *document), under(externalShown(), *viewerWindow)};
    ASSERT_TRUE(render(plan));
    FDDimPanel *laptop = laptopPanel(), *other = renderer.panel(externalShown());
    ASSERT_TRUE(laptop && other);
    const SimOwnWindows::Counts a = counts(laptop), b = counts(other);
    const int writesA = laptop->alphaWrites(), writesB = other->alphaWrites();
    const int bindsA = spaces().addRequests(laptop->number()), bindsB = spaces().addRequests(other->number());
    const int colours = laptop->shadeView()->maskColorWrites();

    ASSERT_TRUE(render(plan));
    for (const auto &[panel, before, writes, binds] :
         {std::tuple{laptop, a, writesA, bindsA}, std::tuple{other, b, writesB, bindsB}}) {
        EXPECT_EQ(counts(panel).orderBelow, before.orderBelow);
        EXPECT_EQ(counts(panel).orderFront, before.orderFront);
        EXPECT_EQ(counts(panel).levelWrites, before.levelWrites);
        EXPECT_EQ(counts(panel).frameWrites, before.frameWrites);
        EXPECT_EQ(panel->alphaWrites(), writes);
        EXPECT_EQ(spaces().addRequests(panel->number()), binds);
    }
    EXPECT_EQ(laptop->shadeView()->maskColorWrites(), colours);
}

TEST_F(PanelRendererTest, AFailedSpaceBindingHidesThePanelAndTheNextRenderBindsItAgain) {
    ASSERT_TRUE(render(on(*document)));
    FDDimPanel *panel = laptopPanel();
    second->raise();
    const QList<FDScreenContext> contexts = screens();
    spaces().setAvailable(false);
    EXPECT_FALSE(renderer.renderPlan(on(*second), contexts, stack()));
    EXPECT_FALSE(panel->isVisible());

    spaces().setAvailable(true);
    ASSERT_TRUE(render(on(*second)));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->hasVerifiedPlacement);
    EXPECT_EQ(inFrontOf(panel), second->number());
    EXPECT_EQ(spaces().spaceOf(panel->number()), shownSpace);
    EXPECT_NEAR(panel->alphaValue(), 0.69, 1e-6);
}

// With one focus for all displays every other context is shaded at the
// floating level. Each shade belongs to its own Space from its first
// render on, so the Space shown holds one panel per display and none in
// front of the focused window: the road of a click on the external
// display, a trip to the laptop's other Space and back, and a click on the
// laptop.
TEST_F(PanelRendererTest, SharedScreensShadeEverySpaceInThatSpaceAlone) {
    auto shade = [](const QString &screen) {
        return FDPlanEntry{.screenID = screen, .kind = FDPlanKind::Shade, .level = 3};
    };
    // The panels dimming the laptop's shown Space, front to back.
    auto dimmingShownSpace = [this] {
        QList<quint32> found;
        for (quint32 number : desktop().windowOrder())
            for (const QString &context : renderer.contexts())
                if (FDDimPanel *panel = renderer.panel(context);
                    panel && panel->number() == number && panel->isVisible() && panel->alphaValue() > 0.001 &&
                    panel->frame().x() == 0 && spaces().spaceOf(number) == shownSpace)
                    found << number;
        return found;
    };

    viewerWindow->raise();
    ASSERT_TRUE(render({shade(laptopShown()), shade(laptopOther()), under(externalShown(), *viewerWindow)}));
    ASSERT_TRUE(renderer.panel(laptopShown()) && renderer.panel(laptopOther()));
    EXPECT_EQ(spaces().spaceOf(renderer.panel(laptopShown())->number()), shownSpace);
    EXPECT_EQ(spaces().spaceOf(renderer.panel(laptopOther())->number()), otherSpace);
    EXPECT_EQ(dimmingShownSpace(), QList<quint32>{renderer.panel(laptopShown())->number()})
        << "one shade darkens the Space shown, not two";

    spaces().switchTo(otherSpace);
    spaces().switchTo(shownSpace);
    document->raise();
    ASSERT_TRUE(render({under(laptopShown(), *document), shade(laptopOther()), shade(externalShown())}));
    FDDimPanel *laptop = laptopPanel();
    EXPECT_EQ(dimmingShownSpace(), QList<quint32>{laptop->number()});
    EXPECT_EQ(inFrontOf(laptop), document->number());
    EXPECT_EQ(spaces().spaceOf(renderer.panel(laptopOther())->number()), otherSpace);
}

// A panel the window server still shows in front of its anchor after the
// re-order never dims the focus: it goes invisible until a check passes,
// and gives up 0.8 s after the series began.
TEST_F(PanelRendererTest, APanelLeftInFrontOfItsAnchorGoesInvisibleAndGivesUpAfterItsLimit) {
    ASSERT_TRUE(render(on(*document)));
    FDDimPanel *panel = laptopPanel();
    second->raise();
    EXPECT_FALSE(renderAfterStaleReads(on(*second), panel, *second));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_LE(panel->alphaValue(), 0.02);
    EXPECT_EQ(panel->targetAlpha, 0);
    EXPECT_TRUE(panel->pendingOwnVerification);

    ASSERT_TRUE(render(on(*second)));
    EXPECT_TRUE(panel->hasVerifiedPlacement);
    EXPECT_FALSE(panel->pendingOwnVerification);
    EXPECT_NEAR(panel->alphaValue(), 0.69, 1e-6);

    const quint32 number = panel->number();
    const int orderOuts = counts(panel).orderOut;
    EXPECT_FALSE(renderAfterStaleReads(on(*second), panel, *second));
    for (int i = 0; i < 2; ++i) {
        dispatch().advance(0.3);
        EXPECT_FALSE(renderAfterStaleReads(on(*second), panel, *second));
        EXPECT_TRUE(panel->isVisible()) << i;
        EXPECT_TRUE(panel->pendingOwnVerification) << i;
    }
    dispatch().advance(0.3);
    EXPECT_FALSE(renderAfterStaleReads(on(*second), panel, *second));
    EXPECT_FALSE(panel->isVisible()) << "0.9 s after the series began";
    EXPECT_EQ(desktop().ownWindows().counts(number).orderOut, orderOuts + 1);
}

// The window server may still show a panel in front of its new anchor for a
// moment after the old one went to the other display, came from there or
// closed: for 0.2 s a failed check then keeps the panel's darkness and only
// asks for another look; after that the usual protection applies.
TEST_F(PanelRendererTest, AHandOverAcrossDisplaysOrOnACloseHasAFifthOfASecondOfGrace) {
    int retries = 0;
    renderer.scheduleRetry = [&retries] { ++retries; };
    ASSERT_TRUE(render({under(laptopShown(), *document), under(externalShown(), *viewerWindow)}));
    FDDimPanel *panel = laptopPanel();
    const int writes = panel->alphaWrites();
    auto graced = [&](const FDPlan &plan, const SimWindow &anchor, const char *road) {
        const int before = retries;
        EXPECT_FALSE(renderAfterStaleReads(plan, panel, anchor)) << road;
        EXPECT_GT(panel->sourceHandoffUntil, LYUptime()) << road;
        EXPECT_GT(retries, before) << road;
        EXPECT_TRUE(panel->isVisible()) << road;
        EXPECT_NEAR(panel->targetAlpha, 0.69, 1e-9) << road;
        EXPECT_EQ(panel->alphaWrites(), writes) << road;
        EXPECT_EQ(counts(panel).orderOut, 0) << road;
        // The next read shows it in place: the same panel, as dark as before.
        ASSERT_TRUE(render(plan)) << road;
        EXPECT_EQ(laptopPanel(), panel) << road;
        EXPECT_EQ(panel->sourceHandoffUntil, 0) << road;
        EXPECT_EQ(inFrontOf(panel), anchor.number()) << road;
        EXPECT_EQ(panel->alphaWrites(), writes) << road;
    };

    document->setFrame(QRectF(1700, 150, 800, 600));
    second->raise();
    graced({under(laptopShown(), *second), under(externalShown(), *document)}, *second, "departing");
    document->setFrame(QRectF(100, 100, 800, 600));
    document->raise();
    graced({under(laptopShown(), *document), under(externalShown(), *viewerWindow)}, *document, "arriving");
    document->setAlpha(0.005); // closing, still listed
    graced({under(laptopShown(), *second), under(externalShown(), *viewerWindow)}, *second, "closing");

    // Still wrong once the grace ran out: invisible until a check passes.
    document->setAlpha(1);
    document->raise();
    const FDPlan back{under(laptopShown(), *document), under(externalShown(), *viewerWindow)};
    ASSERT_TRUE(render(back));
    document->setFrame(QRectF(1700, 150, 800, 600));
    second->raise();
    const FDPlan away{under(laptopShown(), *second), under(externalShown(), *document)};
    EXPECT_FALSE(renderAfterStaleReads(away, panel, *second));
    dispatch().advance(0.25);
    EXPECT_FALSE(renderAfterStaleReads(away, panel, *second));
    EXPECT_LE(panel->alphaValue(), 0.02);
    EXPECT_TRUE(panel->pendingOwnVerification);
}

TEST_F(PanelRendererTest, IntensityZeroOrAnEmptyPlanWithdrawsAndAGoneContextIsClosed) {
    configuration["animation"] = 0.36;
    ASSERT_TRUE(render({under(laptopShown(), *document), under(externalShown(), *viewerWindow)}));
    dispatch().advance(0.4);
    FDDimPanel *laptop = laptopPanel();
    QPointer<FDDimPanel> other = renderer.panel(externalShown());
    ASSERT_NEAR(laptop->alphaValue(), 0.69, 1e-6);

    // The external display leaves the plan but not the screens: it fades out.
    const SimOwnWindows::Counts before = counts(laptop);
    const int writes = laptop->alphaWrites();
    ASSERT_TRUE(render(on(*document)));
    EXPECT_TRUE(other->isVisible());
    EXPECT_TRUE(other->fadingOut);
    EXPECT_EQ(laptop->alphaWrites(), writes);
    EXPECT_EQ(counts(laptop).orderOut, before.orderOut);
    dispatch().advance(0.4);
    EXPECT_FALSE(other->isVisible());

    // A render of the same plan during a fade-out takes the panel back.
    renderer.withdrawPanels();
    EXPECT_TRUE(laptop->fadingOut);
    ASSERT_TRUE(render(on(*document)));
    EXPECT_FALSE(laptop->fadingOut);
    EXPECT_TRUE(laptop->isVisible());
    EXPECT_NEAR(laptop->targetAlpha, 0.69, 1e-9);

    const QString gone = externalShown();
    QStringList closed;
    renderer.contextClosed = [&closed](const QString &context) { closed << context; };
    desktop().removeDisplay(external);
    ASSERT_TRUE(render(on(*document)));
    EXPECT_TRUE(!other || other->isClosed());
    EXPECT_FALSE(renderer.contexts().contains(gone));
    EXPECT_EQ(closed, QStringList{gone}) << "its desktop state goes with it";

    configuration["intensity"] = 0;
    dispatch().advance(1);
    EXPECT_TRUE(render(on(*document)));
    EXPECT_TRUE(laptop->fadingOut);
}

// A steady, animated underlay keeps a faint full-frame veil in front of it,
// bound to its Space and reused while frame and Space stay; settings under
// which no cross-fade can start make none.
TEST_F(PanelRendererTest, AStandbyVeilIsKeptOnlyWhereACrossFadeCanFollow) {
    struct Case {
        const char *name;
        double animation;
        bool multiFocus;
        bool reduceMotion;
        bool veil;
    };
    for (const Case &c :
         {Case{"no animation", 0, false, false, false}, Case{"multi focus", 0.36, true, false, false},
          Case{"reduce motion", 0.36, false, true, false}, Case{"animated", 0.36, false, false, true}}) {
        renderer.discardPanels();
        configuration["animation"] = c.animation;
        configuration["multiFocus"] = c.multiFocus;
        desktop().setReduceMotion(c.reduceMotion);
        ASSERT_TRUE(render(on(*document))) << c.name;
        dispatch().advance(0.5);
        FDDimPanel *panel = laptopPanel();
        ASSERT_TRUE(panel && panel->hasVerifiedPlacement) << c.name;
        EXPECT_EQ(bool(panel->standbyFullVeil), c.veil) << c.name;
    }

    FDDimPanel *panel = laptopPanel();
    QPointer<FDDimPanel> veil = panel->standbyFullVeil;
    ASSERT_TRUE(veil);
    EXPECT_TRUE(veil->isVisible());
    EXPECT_DOUBLE_EQ(veil->alphaValue(), 1.0 / 1024);
    EXPECT_EQ(veil->level(), 1);
    EXPECT_EQ(veil->frame(), panel->frame());
    EXPECT_EQ(spaces().spaceOf(veil->number()), shownSpace);
    EXPECT_TRUE(renderer.panelWindowIDs().contains(veil->number()));

    // Same frame and Space: the veil stays and only takes a new colour.
    configuration["color"] = QJsonArray{0.2, 0, 0};
    ASSERT_TRUE(render(on(*document)));
    EXPECT_EQ(panel->standbyFullVeil, veil);
    EXPECT_EQ(veil->shadeView()->maskColor(), panel->shadeView()->maskColor());
    EXPECT_EQ(counts(veil).orderOut, 0);

    // A Space change closes it; the next steady render makes a fresh one.
    renderer.spaceChanged();
    EXPECT_FALSE(panel->standbyFullVeil);
    EXPECT_TRUE(!veil || veil->isClosed());
    EXPECT_TRUE(panel->isVisible());
    ASSERT_TRUE(render(on(*document)));
    ASSERT_TRUE(panel->standbyFullVeil);
    EXPECT_NE(panel->standbyFullVeil, veil);
    EXPECT_EQ(spaces().spaceOf(panel->standbyFullVeil->number()), shownSpace);
}

// Turned on again while its panels fade out, the dimmer goes on from what is
// on screen: a fade-out stops where it stands and a withdrawing cross-fade
// turns back towards the strength, so nothing vanishes while the focus is
// read again, however long that read takes.
TEST_F(PanelRendererTest, TurnedOnAgainMidFadeItGoesOnFromWhatIsShown) {
    QJsonObject settings = FDDefaultSettings();
    settings["animation"] = 0.36;
    writeSettings(true, settings);
    FDPanelRenderer *panels = &startedWithPanels();
    after(1);
    FDDimPanel *laptop = panels->panel(laptopShown());
    ASSERT_TRUE(laptop && laptop->isVisible());
    // The viewer's notes come forward: the external display cross-fades.
    SimWindow &notes = viewer.addWindow({.title = "Notes", .frame = QRectF(1700, 300, 600, 400)});
    viewer.focus(notes);
    viewer.activate();
    settle();
    FDDimPanel *external = panels->panel(externalShown());
    ASSERT_TRUE(external && external->handoff && external->handoff->started);

    LYError error;
    ASSERT_TRUE(dimmer->store().setEnabled(false, &error));
    dispatch().advance(0.2); // of the 0.32 s fade-out
    ASSERT_TRUE(laptop->fadingOut);
    ASSERT_TRUE(external->handoff && external->handoff->withdrawing);
    const double shown = laptop->alphaValue();
    ASSERT_GT(shown, 0.01);

    ASSERT_TRUE(dimmer->store().setEnabled(true, &error));
    EXPECT_FALSE(laptop->fadingOut);
    EXPECT_NEAR(laptop->alphaValue(), shown, 1e-9);
    ASSERT_TRUE(external->handoff);
    EXPECT_FALSE(external->handoff->withdrawing);
    EXPECT_NEAR(external->targetAlpha, 0.65, 1e-9);
    dispatch().advance(0.5); // the read has not come back yet
    EXPECT_TRUE(laptop->isVisible());
    EXPECT_NEAR(laptop->alphaValue(), shown, 1e-9);
    EXPECT_TRUE(external->isVisible());
    EXPECT_NEAR(external->alphaValue(), 0.65, 1e-6);

    // The hand-off's closed panel is told as a window event, which outdates
    // the read in flight; the fast timer reads again.
    after(0.2);
    EXPECT_EQ(panels->panel(laptopShown()), laptop);
    EXPECT_NEAR(laptop->targetAlpha, 0.65, 1e-9);
}

// The dimmer closes the veils when the user switches Spaces.
TEST_F(PanelRendererTest, SwitchingSpacesClosesTheStandbyVeil) {
    FDPanelRenderer *panels = &startedWithPanels();
    ASSERT_TRUE(panels->panel(laptopShown()));
    QPointer<FDDimPanel> veil = panels->panel(laptopShown())->standbyFullVeil;
    ASSERT_TRUE(veil);

    spaces().switchTo(otherSpace);
    settle();
    EXPECT_TRUE(!veil || veil->isClosed());
}

// Focus changes, Space switches, moves and closes in a fixed random order,
// each followed by the dimmer's ticks: every dimming panel of a shown Space
// lies directly below its anchor, and in the context holding the focused
// window that window is the anchor, in front of the panel.
TEST_F(PanelRendererTest, TheDimmedAreaNeverCoversTheFocusedWindow) {
    QList<SimWindow *> windows{document, second, viewerWindow,
                               &viewer.addWindow({.title = "Notes", .frame = QRectF(1700, 300, 600, 400)})};
    FDPanelRenderer *panels = &startedWithPanels();
    std::mt19937 random(22);
    auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    SimWindow *focused = nullptr; // known once the user raised one
    for (int step = 0; step < 120; ++step) {
        SimWindow *window = windows[pick(int(windows.size()))];
        switch (pick(6)) {
        case 0:
        case 1:
        case 2:
            window->raise();
            (window->pid() == editor.pid() ? editor : viewer).activate();
            focused = window;
            break;
        case 3:
            spaces().switchTo(pick(2) ? shownSpace : otherSpace);
            break;
        case 4:
            window->setFrame(QRectF(pick(1400), pick(500), 300 + pick(600), 200 + pick(400)));
            break;
        default:
            if (windows.size() > 2) {
                windows.removeAll(window);
                window->close();
                if (window == focused)
                    focused = nullptr;
            } else {
                focused = &editor.addWindow({.title = "New", .frame = QRectF(50, 60, 500, 400)});
                focused->raise();
                editor.activate();
                windows << focused;
            }
            break;
        }
        for (int tick = 0; tick < 2; ++tick) {
            dispatch().advance(0.3);
            settle();
        }

        const QList<quint32> order = desktop().windowOrder();
        const FDWindowStack rows = stack();
        const QSet<quint32> own = panels->panelWindowIDs();
        std::optional<FDWindowRow> front;
        for (const FDWindowRow &row : rows)
            if (focused && row.id == focused->number() && row.onScreen == true)
                front = row;
        for (const FDScreenContext &context : screens()) {
            FDDimPanel *panel = panels->panel(context.id);
            // Panels of Spaces not shown are prepared out of sight.
            if (!context.current() || !panel || !panel->isVisible() || panel->targetAlpha <= 0.001 ||
                panel->fadingOut)
                continue;
            const FDWindowStack contextRows = FDContextWindows(rows, context);
            std::optional<FDWindowRow> anchor;
            for (const FDWindowRow &row : contextRows)
                if (row.id == panel->anchorID)
                    anchor = row;
            ASSERT_TRUE(anchor) << "step " << step << ": " << context.id.toStdString();
            const FDPlanEntry entry{.anchorID = anchor->id, .anchorPID = anchor->pid, .level = 0};
            EXPECT_TRUE(FDPlacementValidScope(contextRows, panel->number(), entry, own, true, context.cg))
                << "step " << step << ": " << context.id.toStdString() << " is not directly below its anchor";
            if (front && FDFocusInContext(front, context)) {
                EXPECT_EQ(panel->anchorID, front->id) << "step " << step;
                EXPECT_GT(order.indexOf(panel->number()), order.indexOf(front->id)) << "step " << step;
            }
        }
    }
}

} // namespace
