/*
 * Checks the dimming panels and their fades from the curve up to hiding. A panel fades in one of
 * two ways: in window mode a timer writes the alpha step by step, in layer mode the compositor
 * plays one keyframe animation and a timer stands by in case its end is never reported. Both share
 * the target alpha and an epoch that changes with each new fade, so that steps or ends of an older
 * fade are recognised and ignored. The tests drive them by direct steps or by moving the virtual
 * clock.
 */
#include "base/Dispatch.h"
#include "focus/FDDimPanel.h"
#include "platform/OwnWindows.h"
#include "platform/sim/SimCompositor.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimOwnWindows.h"
#include "platform/sim/SimWindow.h"
#include "support/LYTestFixture.h"

#include <QPointer>

namespace {

class DimPanelTest : public LYTestFixture {
  protected:
    DimPanelTest() { desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982), .uuid = "LAPTOP"}); }
    // Runs before the base fixture is torn down, so the panels go while the simulated desktop they
    // belong to still exists.
    ~DimPanelTest() override {
        for (FDDimPanel *panel : made)
            delete panel;
    }

    // Starts hidden, so a test that needs it on screen has to order it front itself.
    FDDimPanel *layerPanel() { return made.emplace_back(FDMakePanel(QRectF(0, 0, 100, 100))); }
    // Constructed directly and not through FDMakePanel, which is what leaves it in window mode;
    // shown at once so that hiding at the end of a fade can be seen.
    FDDimPanel *windowPanel() {
        FDDimPanel *panel = made.emplace_back(new FDDimPanel(QRectF(0, 0, 100, 100)));
        panel->show();
        return panel;
    }
    // One step of the running window-mode fade, `seconds` after it started.
    bool stepAt(FDDimPanel *panel, double seconds) {
        // Takes the current epoch and start time from the panel, so the step always belongs to the
        // running fade and the clock need not move. False means that the fade has ended or the
        // step was refused.
        return FDAdvanceOpacity(panel, panel->opacityEpoch, panel->opacityStarted + seconds);
    }
    SimCompositor &compositor() { return desktop().compositor(); }

    std::vector<FDDimPanel *> made;
};

TEST(Smootherstep, EndsFlatRisesMonotonicallyAndIsSymmetric) {
    EXPECT_EQ(FDSmootherstep(0), 0);
    EXPECT_EQ(FDSmootherstep(1), 1);
    EXPECT_EQ(FDSmootherstep(-0.5), 0);
    EXPECT_EQ(FDSmootherstep(1.5), 1);
    // The curve is 6t^5 - 15t^4 + 10t^3: at 0.2 that is 0.00192 - 0.024 + 0.08 = 0.05792. The fade
    // tests below reuse this point.
    EXPECT_NEAR(FDSmootherstep(0.2), 0.05792, 1e-9);
    EXPECT_NEAR(FDSmootherstep(0.5), 0.5, 1e-12);
    double previous = 0;
    for (int i = 0; i <= 1000; ++i) {
        const double t = i / 1000.0, s = FDSmootherstep(t);
        EXPECT_GE(s, previous);
        EXPECT_NEAR(s + FDSmootherstep(1 - t), 1, 1e-6);
        previous = s;
    }
    // Flat at both ends: the first and second differences vanish.
    const double h = 1e-4;
    // Near 0 the curve is about 10t^3, so the slope measured here is roughly 0.0000001, well under
    // the bound.
    EXPECT_NEAR(FDSmootherstep(h) / h, 0, 1e-6);
    EXPECT_NEAR((FDSmootherstep(1) - FDSmootherstep(1 - h)) / h, 0, 1e-6);
}

TEST_F(DimPanelTest, ANewPanelIsAHiddenClickThroughLayerPanelAtAlphaZero) {
    FDDimPanel *panel = layerPanel();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(panel->layerOpacityEnabled);
    EXPECT_EQ(panel->alphaValue(), 0);
    // In layer mode the dimming is the layer's opacity and the window's own alpha stays 1;
    // lowering both would multiply the two.
    EXPECT_EQ(panel->windowAlpha(), 1);
    EXPECT_EQ(panel->level(), 0);
    EXPECT_EQ(panel->collectionBehavior(), 0x40148u);
    EXPECT_FALSE(panel->collectionBehavior() & LYWindowCollectionCanJoinAllSpaces);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);

    panel->orderFrontRegardless();
    SimWindow *shown = desktop().window(panel->number());
    ASSERT_TRUE(shown);
    for (const LYOwnWindow &own : desktop().ownWindows().windows())
        if (own.number == panel->number()) {
            EXPECT_TRUE(own.ignoresMouseEvents && own.panel);
        }
    EXPECT_EQ(shown->level(), 0);
    EXPECT_EQ(shown->pid(), desktop().ownApplication().pid());

    panel->setAlphaValue(0.4);
    EXPECT_EQ(panel->alphaValue(), 0.4);
    EXPECT_EQ(panel->windowAlpha(), 1);
    // Compared as float because the layer holds its opacity in single precision, where 0.4 is not
    // the same number as the double.
    EXPECT_FLOAT_EQ(compositor().modelOpacity(panel->layer()), 0.4f);
}

TEST_F(DimPanelTest, WindowModeFadesFollowTheCurveAndHideAtTheEndOfAFadeOut) {
    FDDimPanel *panel = windowPanel();
    FDSetOpacity(panel, 0.65, 0.36);
    EXPECT_EQ(panel->alphaValue(), 0) << "nothing is written before the first frame";
    EXPECT_EQ(panel->targetAlpha, 0.65);
    ASSERT_TRUE(panel->opacityTimer);
    // A fifth of 0.36 s: 0.05792 * 0.65 = 0.037648.
    EXPECT_TRUE(stepAt(panel, 0.072));
    EXPECT_NEAR(panel->alphaValue(), 0.037648, 1e-6);
    EXPECT_TRUE(stepAt(panel, 0.359));
    EXPECT_LT(panel->alphaValue(), 0.65);
    // The last step writes the target itself, hence the exact comparison with 0.65 after it.
    EXPECT_FALSE(stepAt(panel, 0.36));
    EXPECT_EQ(panel->alphaValue(), 0.65);
    EXPECT_FALSE(panel->opacityTimer);

    FDSetOpacity(panel, 0, 0.32);
    EXPECT_TRUE(panel->fadingOut);
    // Again a fifth of the way, now downwards: 0.65 * (1 - 0.05792) = 0.612352.
    EXPECT_TRUE(stepAt(panel, 0.064));
    EXPECT_NEAR(panel->alphaValue(), 0.612352, 1e-6);
    EXPECT_TRUE(panel->isVisible());
    // Only the final step hides the panel; until then it has to stay visible or the fade would be
    // cut off.
    EXPECT_FALSE(stepAt(panel, 0.321));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->alphaValue(), 0);
    EXPECT_FALSE(panel->opacityTimer);
}

// Turning round half-way continues from what is shown, and the steps of
// the turned-off animation change nothing any more.
TEST_F(DimPanelTest, AReversalStartsFromTheShownAlphaAndFencesTheOldSteps) {
    FDDimPanel *panel = windowPanel();
    FDSetOpacity(panel, 0.65, 0.22);
    const quint64 showEpoch = panel->opacityEpoch;
    const double showStarted = panel->opacityStarted;
    FDSetOpacity(panel, 0.65, 0.22);
    EXPECT_EQ(panel->opacityEpoch, showEpoch) << "asking again keeps the running fade";
    stepAt(panel, 0.11);
    const double shown = panel->alphaValue();
    ASSERT_GT(shown, 0);

    // Lets the fade's own timer run as well, so the alpha is read afresh before turning round.
    dispatch().advance(0.11);
    const double atReversal = panel->alphaValue();
    FDSetOpacity(panel, 0, 0.16);
    EXPECT_EQ(panel->alphaValue(), atReversal);
    EXPECT_TRUE(panel->fadingOut);
    // The time lies well past the end of the first fade. Without the epoch check this step would
    // finish it and jump to 0.65.
    EXPECT_FALSE(FDAdvanceOpacity(panel, showEpoch, showStarted + 1));
    EXPECT_EQ(panel->alphaValue(), atReversal);
    EXPECT_TRUE(stepAt(panel, 0.08));
    EXPECT_GT(panel->alphaValue(), 0);
    EXPECT_LT(panel->alphaValue(), atReversal);

    // The same in the other direction, where a stale last step would do more harm: it would hide a
    // panel that is fading in.
    const quint64 fadeEpoch = panel->opacityEpoch;
    const double fadeStarted = panel->opacityStarted;
    FDSetOpacity(panel, 0.65, 0.22);
    EXPECT_FALSE(panel->fadingOut);
    EXPECT_FALSE(FDAdvanceOpacity(panel, fadeEpoch, fadeStarted + 1));
    EXPECT_TRUE(panel->isVisible()) << "the stale fade-out's last step hides nothing";
    dispatch().advance(1);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->alphaValue(), 0.65);
    EXPECT_FALSE(panel->opacityTimer);
}

TEST_F(DimPanelTest, LayerModeFadesAreOneKeyframeAnimationWithASafetyTimer) {
    FDDimPanel *panel = layerPanel();
    panel->orderFrontRegardless();
    FDSetOpacity(panel, 0.65, 0.36);
    const LYOpacityAnimation *animation = compositor().animation(panel->layer(), FDOpacityKey);
    ASSERT_TRUE(animation);
    // 121 values make 120 equal steps, so index 24 is the point at 0.2 and has the same 0.037648
    // as in window mode.
    ASSERT_EQ(animation->values.size(), 121);
    EXPECT_EQ(animation->values.first(), 0);
    EXPECT_NEAR(animation->values[24], 0.037648, 1e-6);
    EXPECT_EQ(animation->values.last(), 0.65);
    EXPECT_EQ(animation->duration, 0.36);
    EXPECT_TRUE(panel->nativeOpacityAnimating);
    ASSERT_TRUE(panel->opacityTimer);
    // The fade's 0.36 s plus 2 s of grace, so the safety timer stays out of the way of a normal
    // end.
    EXPECT_NEAR(panel->opacityTimer->fireDate() - LYUptime(), 2.36, 1e-9);
    // The model already holds the final value while the animation covers it; once the animation is
    // removed, the layer stays at 0.65 and does not fall back.
    EXPECT_FLOAT_EQ(compositor().modelOpacity(panel->layer()), 0.65f);
    EXPECT_EQ(panel->alphaValue(), 0) << "no frame presented yet: the start value";

    const quint64 epoch = panel->opacityEpoch;
    const auto timer = panel->opacityTimer;
    // Asking for the same target must not restart the animation, or repeated updates would keep a
    // fade from ever finishing.
    FDSetOpacity(panel, 0.65, 0.36);
    EXPECT_EQ(panel->opacityEpoch, epoch);
    EXPECT_EQ(panel->opacityTimer, timer);

    dispatch().advance(0.18);
    EXPECT_NEAR(panel->alphaValue(), 0.325, 0.01) << "the presented value mid-way";
    // An end carries the epoch of its fade; one that arrives late from a replaced animation must
    // not stop the current one.
    FDCompleteNativeOpacity(panel, epoch - 1);
    EXPECT_TRUE(panel->nativeOpacityAnimating) << "an older epoch ends nothing";
    dispatch().advance(0.2);
    EXPECT_FALSE(panel->nativeOpacityAnimating);
    EXPECT_FALSE(compositor().animation(panel->layer(), FDOpacityKey));
    EXPECT_FALSE(panel->opacityTimer);
    EXPECT_EQ(panel->alphaValue(), 0.65);
}

TEST_F(DimPanelTest, ACancelFreezesTheShownValueAndAnUnfinishedEndLeavesItToTheSafetyTimer) {
    FDDimPanel *panel = layerPanel();
    panel->orderFrontRegardless();
    FDSetOpacity(panel, 0.65, 0.36);
    dispatch().advance(0.072);
    // The value on screen has to be taken over before the animation goes, since the model
    // underneath already says 0.65 and would show as a jump.
    FDCancelOpacity(panel);
    EXPECT_NEAR(panel->alphaValue(), 0.037648, 1e-3);
    EXPECT_FALSE(panel->nativeOpacityAnimating);
    EXPECT_FALSE(panel->opacityTimer);
    EXPECT_FALSE(compositor().animation(panel->layer(), FDOpacityKey));

    compositor().setEnds(SimCompositor::Ends::Unfinished);
    FDSetOpacity(panel, 0, 0.32);
    // Past the 0.32 s of the fade but short of the safety timer at 2.32 s; the next advance, to
    // 2.4 s, crosses it.
    dispatch().advance(0.4);
    EXPECT_TRUE(panel->isVisible()) << "an end reported unfinished does nothing";
    EXPECT_TRUE(panel->nativeOpacityAnimating);
    dispatch().advance(2);
    EXPECT_FALSE(panel->isVisible()) << "the safety timer ends the fade-out";
    EXPECT_EQ(panel->alphaValue(), 0);
    EXPECT_FALSE(panel->opacityTimer);
}

TEST_F(DimPanelTest, HidingStopsAnyFadeAtOnceAndItsLateEndsChangeNothing) {
    FDDimPanel *panel = layerPanel();
    panel->orderFrontRegardless();
    FDSetOpacity(panel, 0.65, 0);
    panel->hasVerifiedPlacement = true;
    FDSetOpacity(panel, 0, 0.32);
    // Kept from before the hide, to play the end of the abandoned fade afterwards.
    const quint64 epoch = panel->opacityEpoch;
    FDHidePanel(panel);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->nativeOpacityAnimating);
    EXPECT_FALSE(panel->opacityTimer);
    // A hidden panel loses its verified placement, so it must be placed anew before that flag can
    // be relied on again.
    EXPECT_FALSE(panel->hasVerifiedPlacement);
    FDCompleteNativeOpacity(panel, epoch);
    // Long enough to pass 2.32 s, when the old safety timer would have fired had it survived.
    dispatch().advance(3);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->alphaValue(), 0);
    EXPECT_EQ(panel->targetAlpha, 0);
}

TEST(ExitDuration, PresetsHaveTheirOwnAndOtherSettingsScale) {
    // The first four pairs are fixed. Other values are multiplied by 0.73, so 0.5 gives 0.365, and
    // the result is capped at 1 s: 5 would give 3.65. Plain scaling would turn 0.32 into 0.2336,
    // not the 0.22 expected here.
    const std::pair<double, double> cases[] = {{0.36, 0.32}, {0.22, 0.16}, {0.14, 0.10}, {0.32, 0.22},
                                               {0.5, 0.365}, {1.0, 0.73},  {0, 0},       {5, 1}};
    for (const auto &[animation, exit] : cases)
        EXPECT_NEAR(FDExitDuration(animation), exit, 1e-12) << animation;
}

} // namespace
