/*
 * Checks the cross-fade between dimming panels from its arithmetic up to live panels. Curve tests
 * verify that stacked panels together follow one darkness, stack tests feed hand-made window lists
 * to the checks on anchors and placement, and the fixture tests run real handoffs on a simulated
 * desktop. There a handoff is begun, which makes the old panel a source of a new one, then
 * updated, which starts the fades, and virtual time is advanced until it completes. Handoffs close
 * their sources themselves, so tests watch these through QPointer and delete only the last
 * destination.
 */
#include "focus/FDDimPanel.h"
#include "focus/FDNativeHandoff.h"
#include "focus/FDPlacement.h"
#include "platform/sim/SimCompositor.h"
#include "platform/sim/SimDesktop.h"
#include "support/LYTestFixture.h"

#include <cmath>

namespace {

// Combined coverage 1 - prod(1 - a) of the curves at keyframe k.
double coverage(const QList<QList<double>> &curves, int k) {
    // Panels multiply the light they let through; their alphas do not add up. For 0.5, 0.3 and 0.2
    // the light left is 0.5 * 0.7 * 0.8 = 0.28, so the coverage is 0.72.
    double transmittance = 1;
    for (const QList<double> &curve : curves)
        transmittance *= 1 - curve[k];
    return 1 - transmittance;
}

TEST(HandoffCurves, TheCombinedDarknessFollowsOneCurveFromWhatIsShownToTheStrength) {
    // The arguments are the alphas of the sources, the alpha the destination starts from and the
    // strength to reach. The result has one curve per source, with the destination's last.
    const QList<QList<double>> one = FDNativeHandoffCurves({0.65}, 0, 0.65);
    EXPECT_EQ(one[0][0], 0.65);
    EXPECT_EQ(one[1][0], 0);
    EXPECT_NEAR(one[0][60], 0.325, 1e-12);
    // Halfway the source lets 1 - 0.325 = 0.675 through, and 0.35 must remain in total. The
    // destination therefore needs 1 - 0.35 / 0.675 = 0.481481, more than half its final value.
    EXPECT_NEAR(one[1][60], 0.481481, 1e-6);
    EXPECT_NEAR(one[0][120], 0, 1e-12);
    EXPECT_NEAR(one[1][120], 0.65, 1e-12);

    const QList<QList<double>> two = FDNativeHandoffCurves({0.5, 0.3}, 0.2, 0.65);
    EXPECT_NEAR(coverage(two, 0), 0.72, 1e-12);
    // The middle between the 0.72 shown at the start and the strength of 0.65, since the easing is
    // at one half there.
    EXPECT_NEAR(coverage(two, 60), 0.685, 1e-12);
    EXPECT_NEAR(coverage(two, 120), 0.65, 1e-12);

    const QList<QList<double>> none = FDNativeHandoffCurves({}, 0.1, 0.65);
    ASSERT_EQ(none.size(), 1);
    // Without sources the destination fades alone. Keyframe 24 of 120 is t = 0.2, where the easing
    // 6t^5 - 15t^4 + 10t^3 gives 0.05792 of the way from 0.1 to 0.65.
    EXPECT_NEAR(none[0][24], 0.1 + 0.05792 * 0.55, 1e-9);

    // Nothing shows through the sources: the destination keeps its alpha.
    EXPECT_EQ(FDNativeHandoffCurves({1.0}, 0.3, 0.65)[1][0], 0.3);
}

TEST(HandoffCurves, CoverageHoldsWithinOneInAHundredMillionForAnySources) {
    const QList<QList<double>> sources{{0.65}, {0.2, 0.3}, {0.01, 0.4, 0.2}};
    for (const QList<double> &alphas : sources) {
        // Computes the darkness the sources show together and uses it as the strength too, so the
        // combined coverage must stay flat. For {0.2, 0.3} that is 1 - 0.8 * 0.7 = 0.44.
        double start = 1;
        for (double alpha : alphas)
            start *= 1 - alpha;
        start = 1 - start;
        const QList<QList<double>> curves = FDNativeHandoffCurves(alphas, 0, start);
        ASSERT_EQ(curves.size(), alphas.size() + 1);
        // Checks all 121 keyframes, because a dip or a bump in the middle of the fade would not
        // show at its ends.
        for (int k = 0; k <= 120; ++k)
            ASSERT_NEAR(coverage(curves, k), start, 1e-8) << alphas.size() << " sources, keyframe " << k;
        EXPECT_NEAR(curves.last().last(), start, 1e-12);
    }
    // A context turned on again during its fade-out never darkens back down.
    const QList<QList<double>> back = FDNativeHandoffCurves({0.15, 0.2}, 0.1, 0.65);
    // The destination still has 0.1 of its own: 1 - 0.85 * 0.8 * 0.9 = 0.388. From there the
    // coverage may only rise to 0.65, with 1e-8 allowed for rounding.
    EXPECT_NEAR(coverage(back, 0), 0.388, 1e-12);
    for (int k = 1; k <= 120; ++k)
        EXPECT_GE(coverage(back, k) + 1e-8, coverage(back, k - 1)) << k;
    EXPECT_NEAR(coverage(back, 120), 0.65, 1e-12);
}

// Builds a row on layer 0. onScreen is optional because a window list may not say; an empty value
// is a third case beside true and false.
FDWindowRow row(quint32 id, qint32 pid, QRectF rect, double alpha = 1, std::optional<bool> onScreen = true) {
    return {.id = id, .pid = pid, .layer = 0, .rect = rect, .alpha = alpha, .onScreen = onScreen};
}

TEST(HandoffTests, TheOldAnchorMustStillStandWhereItWasAndTheNewOneInFront) {
    const FDWindowRow highlight = row(81, 11, QRectF(0, 0, 800, 600));
    // The unchanged row passes. The rows after it change one thing at a time: the position, the
    // alpha, the process and finally the presence of the window.
    EXPECT_TRUE(FDHandoffSourceValid(highlight, {highlight}));
    EXPECT_FALSE(FDHandoffSourceValid(highlight, {row(81, 11, QRectF(10, 0, 800, 600))}));
    EXPECT_FALSE(FDHandoffSourceValid(highlight, {row(81, 11, QRectF(0, 0, 800, 600), 0.99)}));
    EXPECT_FALSE(FDHandoffSourceValid(highlight, {row(81, 12, QRectF(0, 0, 800, 600))}));
    EXPECT_FALSE(FDHandoffSourceValid(highlight, {}));
    EXPECT_FALSE(FDHandoffSourceValid(std::nullopt, {highlight}));

    const QRectF r(0, 0, 10, 10);
    // Stacks are listed from front to back, so the first row is the frontmost. The source has to
    // be found behind the target, and a target missing from the list fails.
    EXPECT_TRUE(FDTargetAboveSource(2, 1, {row(2, 1, r), row(1, 1, r)}));
    EXPECT_FALSE(FDTargetAboveSource(2, 1, {row(1, 1, r), row(2, 1, r)}));
    EXPECT_FALSE(FDTargetAboveSource(2, 1, {row(1, 1, r)}));
}

TEST(HandoffTests, AClosedFrontWindowHandsOverToTheVisibleOneBehindIt) {
    // The entry names window 3 as the new anchor, while the first argument of the calls below is
    // the old anchor, window 1.
    const FDPlanEntry entry{.screenID = "M", .anchorID = 3, .anchorPID = 20, .level = 0};
    FDScreenContext screen{.id = "M",
                           .cg = QRectF(0, 0, 120, 120),
                           .spaceID = 10,
                           .isCurrent = true,
                           .windowIDs = FDSpaceWindows({1, 3, 90})};
    // Window 1 is gone from the stack although the Space still lists it. The panel, window 90,
    // lies in front of window 3 and must not prevent the handover.
    const FDWindowStack stack{row(90, 999, QRectF(0, 0, 120, 120), 0.5), row(3, 20, QRectF(0, 0, 80, 80))};
    EXPECT_TRUE(FDRetiredAnchorHandoff(1, entry, screen, stack));
    EXPECT_TRUE(FDRetiredAnchorHandoff(1, entry, screen,
                                       FDWindowStack{row(1, 10, QRectF(0, 0, 100, 100), 0.005)} + stack))
        << "a closing window below one per cent is gone";
    EXPECT_FALSE(
        FDRetiredAnchorHandoff(1, entry, screen, FDWindowStack{row(1, 10, QRectF(0, 0, 100, 100))} + stack));
    EXPECT_TRUE(FDRetiredAnchorHandoff(1, entry, screen,
                                       FDWindowStack{row(1, 10, QRectF(0, 0, 100, 100), 1, false)} + stack))
        << "listed, but off screen";
    EXPECT_FALSE(FDRetiredAnchorHandoff(
        1, entry, screen, FDWindowStack{row(1, 10, QRectF(0, 0, 100, 100), 1, std::nullopt)} + stack))
        << "a row that does not say may be on screen";
    // From here on one condition at a time is broken for the new anchor: its process, the screen
    // showing its Space, and its membership in that Space.
    FDPlanEntry otherProcess = entry;
    otherProcess.anchorPID = 21;
    EXPECT_FALSE(FDRetiredAnchorHandoff(1, otherProcess, screen, stack));
    FDScreenContext hidden = screen;
    hidden.isCurrent = false;
    EXPECT_FALSE(FDRetiredAnchorHandoff(1, entry, hidden, stack));
    FDScreenContext notMember = screen;
    notMember.windowIDs = FDSpaceWindows({1, 90});
    EXPECT_FALSE(FDRetiredAnchorHandoff(1, entry, notMember, stack));
}

// Placement checks over the stack, window rows as number/process/[rect].
TEST(PlacementCheck, TheAnchorMustLieDirectlyInFrontOfThePanelAtItsLevel) {
    const FDPlanEntry entry{.anchorID = 1, .anchorPID = 10, .level = 0};
    const FDWindowRow anchor = row(1, 10, QRectF(0, 0, 100, 100));
    const FDWindowRow panel = row(90, 999, QRectF(0, 0, 120, 120), 0.5);
    const FDWindowRow other = row(91, 999, QRectF(120, 0, 150, 120), 0.5);
    const FDWindowRow window3 = row(3, 20, QRectF(0, 0, 80, 80));
    const FDWindowRow away = row(3, 20, QRectF(5000, 0, 100, 100));
    FDWindowRow floating = window3;
    // The entry is at level 0, so a window on layer 3 does not count as lying between anchor and
    // panel.
    floating.layer = 3;
    const FDWindowRow faint = row(3, 20, QRectF(0, 0, 80, 80), 0.01);
    // Starts at 119.5 on a screen 120 wide, so only half a point of it is visible, too little to
    // count as being in between.
    const FDWindowRow strip = row(3, 20, QRectF(119.5, 0, 80, 80));
    FDWindowRow reused = anchor;
    // Window numbers can be used again by another process, so the number alone does not identify
    // the anchor.
    reused.pid = 11;
    // The dimmer's own panels: 90 is the one being checked and 91 covers the neighbouring screen.
    // Own panels are not counted as windows in between.
    const QSet<quint32> own{90, 91};
    const QRectF screen(0, 0, 120, 120);
    struct Case {
        const char *what;
        FDWindowStack stack;
        bool strict, valid;
    };
    // strict decides whether a window beyond the screen's edge counts: the one at x = 5000 fails
    // the strict check and passes the other. Windows on another level and nearly transparent ones
    // are passed over even when strict.
    const Case cases[] = {
        {"directly below", {anchor, panel, window3}, false, true},
        {"covering the focus", {panel, anchor}, false, false},
        {"a window between", {anchor, window3, panel}, false, false},
        {"another screen's panel between", {anchor, other, panel}, false, true},
        {"strict: a window between even off the screen", {anchor, away, panel}, true, false},
        {"not strict: off the screen does not count", {anchor, away, panel}, false, true},
        {"another level between", {anchor, floating, panel}, true, true},
        {"a transparent window between", {anchor, faint, panel}, true, true},
        {"a strip of half a point", {anchor, strip, panel}, false, true},
        {"a reused window number", {reused, panel}, false, false},
        {"a sheet in front of its parent", {row(8, 10, QRectF(10, 10, 60, 60)), anchor, panel}, true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FDPlacementValidScope(c.stack, 90, entry, own, c.strict, screen), c.valid) << c.what;
    // An anchor of 0 means no window, so there is nothing the panel could lie directly behind.
    EXPECT_FALSE(FDPlacementValidScope({anchor, panel}, 90, {.anchorID = 0}, own, false, screen))
        << "a shade";
    EXPECT_TRUE(FDPanelAboveAnchor({panel, anchor}, 90, entry));
    EXPECT_FALSE(FDPanelAboveAnchor({anchor, panel}, 90, entry));
}

class NativeHandoffTest : public LYTestFixture {
  protected:
    NativeHandoffTest() { desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982), .uuid = "LAPTOP"}); }

    // A shown layer panel at 0.65 below window 81.
    FDDimPanel *shownPanel() {
        // A duration of 0 sets the opacity at once, so a handoff begun right afterwards finds 0.65
        // and not a fade in progress.
        FDDimPanel *panel = FDMakePanel(frame);
        panel->orderFrontRegardless();
        FDSetOpacity(panel, 0.65, 0);
        panel->anchorID = 81;
        return panel;
    }
    SimCompositor &compositor() { return desktop().compositor(); }

    const QRectF frame{0, 0, 1512, 982};
};

TEST_F(NativeHandoffTest, ACrossFadeFreezesTheOldPanelAnimatesBothAndClosesTheSourceAtTheEnd) {
    FDDimPanel *old = shownPanel();
    // A source may be deleted or merely closed when the handoff ends. QPointer turns null on
    // deletion, so the check below can accept either.
    QPointer<FDDimPanel> source(old);
    FDDimPanel *destination = FDBeginNativeHandoff(old, 82, frame);
    ASSERT_TRUE(destination->handoff);
    EXPECT_EQ(destination->handoff->sources, (QList<QPointer<FDDimPanel>>{source}));
    // Beginning a handoff changes nothing on screen: the old panel keeps its alpha and the new one
    // starts at 0. The fades start with the update.
    EXPECT_EQ(old->alphaValue(), 0.65);
    EXPECT_EQ(destination->alphaValue(), 0);
    EXPECT_EQ(destination->level(), 0);

    FDUpdateHandoff(destination, true, 0.65, 0.36);
    const LYOpacityAnimation *animation = compositor().animation(destination->layer(), FDOpacityKey);
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->values.size(), 121);
    EXPECT_EQ(animation->duration, 0.36);
    EXPECT_TRUE(old->nativeOpacityAnimating && destination->nativeOpacityAnimating);
    // The focus may be read again during a fade. An equal update must keep the epoch and the
    // timer, otherwise repeated reads would restart the fade and put off its end.
    const quint64 epoch = destination->handoff->epoch;
    const auto timer = destination->handoff->completionTimer;
    FDUpdateHandoff(destination, true, 0.65, 0.36);
    EXPECT_EQ(destination->handoff->epoch, epoch) << "the same focus read again replays nothing";
    EXPECT_EQ(destination->handoff->completionTimer, timer);

    // Past the 0.36 s of the fade, so the completion timer has fired.
    dispatch().advance(0.4);
    EXPECT_FALSE(destination->handoff);
    EXPECT_TRUE(!source || source->isClosed());
    EXPECT_EQ(destination->alphaValue(), 0.65);
    delete destination;
}

TEST_F(NativeHandoffTest, ChainedHandoffsStartFromWhatIsShownAndKeepAtMostTwoSources) {
    FDDimPanel *panel = shownPanel();
    panel->orderFrontRegardless();
    FDDimPanel *destination = FDBeginNativeHandoff(panel, 82, frame);
    destination->anchorID = 82;
    FDUpdateHandoff(destination, true, 0.65, 0.36);
    dispatch().advance(0.1);
    // Taken in the middle of the fade, when both panels are partly dark. The next handoff has to
    // freeze these values; jumping to the end values would be seen as a flicker.
    const double shownOld = panel->alphaValue(), shownNew = destination->alphaValue();

    FDDimPanel *next = FDBeginNativeHandoff(destination, 81, frame);
    EXPECT_NEAR(panel->alphaValue(), shownOld, 1e-6) << "no jump";
    EXPECT_NEAR(destination->alphaValue(), shownNew, 1e-6);
    EXPECT_EQ(next->handoff->sources.size(), 2);
    next->anchorID = 81;
    // Interrupts the fade every 20 ms, far short of its 0.36 s, while the focus alternates between
    // windows 82 and 81. The number of sources must stay bounded although no fade gets to finish.
    for (int i = 0; i < 40; ++i) {
        FDUpdateHandoff(next, true, 0.65, 0.36);
        dispatch().advance(0.02);
        next = FDBeginNativeHandoff(next, i % 2 ? 81 : 82, frame);
        next->anchorID = i % 2 ? 81 : 82;
        ASSERT_LE(next->handoff->sources.size(), 2) << i;
    }

    // Fetched before the panel is hidden, because hiding ends the handoff that holds the list of
    // sources.
    QPointer<FDDimPanel> lastSource = next->handoff->sources.last();
    FDHidePanel(next);
    EXPECT_FALSE(next->handoff);
    EXPECT_FALSE(next->isVisible());
    EXPECT_TRUE(!lastSource || lastSource->isClosed());
    delete next;
}

TEST_F(NativeHandoffTest, SeventeenSourcesCollapseIntoOneOfTheirCombinedDarkness) {
    FDDimPanel *panel = shownPanel();
    // The light passing the first panel, 1 - 0.65. Each of the 16 further panels at 0.1 multiplies
    // it by 0.9, which leaves about 0.065 and so a combined darkness of about 0.935.
    double product = 0.35;
    for (int i = 0; i < 16; ++i) {
        // Each round uses a new anchor and starts no fade, so the sources pile up instead of
        // completing.
        FDDimPanel *next = FDBeginNativeHandoff(panel, quint32(100 + i), frame);
        next->orderFrontRegardless();
        next->anchorID = quint32(100 + i);
        next->setAlphaValue(0.1);
        product *= 0.9;
        panel = next;
    }
    ASSERT_EQ(panel->handoff->sources.size(), 16);
    // The panel with its 16 sources would make 17. It takes on their combined darkness and remains
    // as the single source, while the 16 others are parked.
    FDDimPanel *last = FDBeginNativeHandoff(panel, 200, frame);
    ASSERT_EQ(last->handoff->sources.size(), 1);
    EXPECT_EQ(last->handoff->sources.first(), panel);
    EXPECT_NEAR(panel->alphaValue(), 1 - product, 1e-6);
    EXPECT_EQ(last->handoff->parked->size(), 16);
    // Long enough for the parked panels to close, but short enough for the handoff itself to be
    // still there and readable.
    dispatch().advance(0.11);
    EXPECT_TRUE(last->handoff->parked->isEmpty()) << "parked panels close after 100 ms";
    FDHidePanel(last);
    delete last;
}

TEST_F(NativeHandoffTest, ADestinationThatNeverStartsIsHiddenWithItsSources) {
    FDDimPanel *old = shownPanel();
    QPointer<FDDimPanel> source(old);
    FDDimPanel *destination = FDBeginNativeHandoff(old, 82, frame);
    destination->orderFrontRegardless();
    // No update follows the start, so no fade and no completion ever come. By 0.81 s the handoff
    // must have given up, or the old panel would go on dimming for a focus that has moved away.
    dispatch().advance(0.81);
    EXPECT_FALSE(destination->handoff);
    EXPECT_FALSE(destination->isVisible());
    EXPECT_TRUE(!source || source->isClosed());
    // Giving up hides the destination without deleting it; it still belongs to the test.
    delete destination;
}

} // namespace
