/*
 * Checks the step taken when a window is activated that fully covers the lit one: the hole in the
 * dimming is about to vanish, so a full veil takes over the darkness ahead of the renderer. The
 * first test covers the geometric condition alone. The fixture then builds a dimmed panel with a
 * standby veil, and the other tests follow the handoff record from its preparation to its timeout,
 * or check that a refusal leaves everything as it was.
 */
#include "focus/FDActivationPrefade.h"
#include "focus/FDDimPanel.h"
#include "focus/FDNativeHandoff.h"
#include "support/LYTestFixture.h"

#include <QPointer>

namespace {

// The defaults describe a window that qualifies, on layer 0 and fully opaque, so a test names only
// what it wants to spoil.
FDWindowRow row(quint32 id, QRectF rect, int layer = 0, double alpha = 1) {
    return {.id = id, .pid = 10, .layer = layer, .rect = rect, .alpha = alpha, .onScreen = true};
}

TEST(FocusPrefade, TheTargetMustCoverTheLitWindowCompletely) {
    const FDWindowRow lit = row(1, QRectF(20, 20, 40, 40));
    const FDWindowRow big = row(2, QRectF(0, 0, 100, 100));
    EXPECT_TRUE(FDContainingDestination(lit, big));
    EXPECT_FALSE(FDContainingDestination(big, lit)) << "swapped";
    // This one spans 40 to 80 across while the lit window spans 20 to 60, so its left half stays
    // uncovered.
    EXPECT_FALSE(FDContainingDestination(lit, row(2, QRectF(40, 20, 40, 40)))) << "only part of it";
    EXPECT_FALSE(FDContainingDestination(lit, row(2, QRectF(0, 0, 100, 100), 3))) << "not a normal window";
    EXPECT_FALSE(FDContainingDestination(lit, row(2, QRectF(0, 0, 100, 100), 0, 0.99)));
    EXPECT_FALSE(FDContainingDestination(lit, row(1, QRectF(0, 0, 100, 100)))) << "the lit window itself";
    EXPECT_FALSE(FDContainingDestination(lit, row(2, QRectF()))) << "a malformed rect";
}

// A panel at 0.65 lighting window 1 at [20, 20, 40, 40], its standby veil
// ready at 2^-10.
class ActivationPrefadeTest : public LYTestFixture {
  protected:
    ActivationPrefadeTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982), .uuid = "LAPTOP"});
        panel = FDMakePanel(frame);
        panel->orderFrontRegardless();
        // Duration 0 sets the opacity at once, so the tests start from a settled 0.65 and not from
        // a running fade.
        FDSetOpacity(panel, 0.65, 0);
        panel->targetAlpha = 0.65;
        panel->anchorID = 1;
        panel->hasVerifiedPlacement = true;
        panel->lastHighlight = row(1, QRectF(20, 20, 40, 40));
        // Made in place: GCC's optimizer takes a moved-in context's empty
        // optionals for uninitialized.
        FDScreenContext &screen = panel->lastScreen.emplace();
        screen.id = "LAPTOP";
        screen.cg = frame;
        screen.isCurrent = true;
        veil = FDMakePanel(frame);
        veil->setLevel(1);
        veil->orderFrontRegardless();
        FDSetOpacity(veil, 0.0009765625, 0);
        panel->standbyFullVeil = veil;
    }

    ~ActivationPrefadeTest() override {
        // The pointers turn null if a panel was already destroyed during the test, and deleting
        // null does nothing.
        delete panel;
        delete veil;
    }

    const QRectF frame{0, 0, 1512, 982};
    QPointer<FDDimPanel> panel;
    QPointer<FDDimPanel> veil;
};

// The whole display goes under the veil at exactly the darkness shown; the
// panel drops to 0. A second identical activation leaves the record alone;
// without an activation the record cross-fades back after 0.5 s.
TEST_F(ActivationPrefadeTest, TheVeilTakesExactlyTheDarknessShown) {
    const FDWindowRow target = row(2, QRectF(0, 0, 100, 100));
    ASSERT_TRUE(FDPrepareUniformTarget(panel, target, 0.65));
    ASSERT_TRUE(panel->handoff);
    EXPECT_TRUE(panel->handoff->preflight);
    EXPECT_EQ(panel->handoff->destinationID, 2u);
    // Panel and veil change within the same call; had only one of them changed, the screen would
    // show a jump in darkness.
    EXPECT_EQ(panel->alphaValue(), 0);
    EXPECT_NEAR(veil->alphaValue(), 0.65, 1e-9);
    // The veil moves from the standby slot into the record's sources, so it can't be picked as
    // standby a second time.
    EXPECT_EQ(panel->handoff->sources, (QList<QPointer<FDDimPanel>>{veil}));
    EXPECT_FALSE(panel->standbyFullVeil);

    // A shared copy keeps the record alive for the checks below, whatever the panel does with its
    // own.
    const std::shared_ptr<FDNativeHandoff> record = panel->handoff;
    const quint64 epoch = record->epoch;
    // False means that nothing new was prepared, not that no handoff exists.
    EXPECT_FALSE(FDPrepareUniformTarget(panel, target, 0.65));
    EXPECT_EQ(panel->handoff, record);
    FDUpdateHandoff(panel, true, 0.65, 0.36);
    EXPECT_FALSE(record->started) << "the renderer leaves a preflight alone";
    EXPECT_EQ(record->epoch, epoch);

    dispatch().advance(0.5);
    EXPECT_FALSE(record->preflight);
    EXPECT_TRUE(record->started) << "back in 0.32 s";
}

TEST_F(ActivationPrefadeTest, NothingIsPreparedForATargetThatDoesNotCoverTheLitWindow) {
    EXPECT_FALSE(FDPrepareUniformTarget(panel, row(1, QRectF(0, 0, 100, 100)), 0.65));
    EXPECT_FALSE(FDPrepareUniformTarget(panel, row(2, QRectF(40, 20, 40, 40)), 0.65));
    // Unknown is treated like false: only a context that says it is current will do.
    for (const std::optional<bool> current : {std::optional<bool>(), std::optional<bool>(false)}) {
        panel->lastScreen->isCurrent = current;
        EXPECT_FALSE(FDPrepareUniformTarget(panel, row(2, QRectF(0, 0, 100, 100)), 0.65))
            << "a context not known to be current";
    }
    // Made current again, so that the missing veil is the only reason left for the refusal.
    panel->lastScreen->isCurrent = true;
    panel->standbyFullVeil = nullptr;
    EXPECT_FALSE(FDPrepareUniformTarget(panel, row(2, QRectF(0, 0, 100, 100)), 0.65)) << "no veil to raise";
    // After all the refusals there is no record and the darkness is untouched, so a refused call
    // leaves no half-done handoff.
    EXPECT_FALSE(panel->handoff);
    EXPECT_NEAR(panel->alphaValue(), 0.65, 1e-9);
}

} // namespace
