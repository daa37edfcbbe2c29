#include "focus/FDMaintenance.h"
#include "focus/LYFocusDimmer.h"
#include "focus/LYFocusEvents.h"
#include "platform/sim/SimWorldFile.h"
#include "platform/sim/SimWorldState.h"
#include "scenarios/DelegateScenarioFixture.h"

namespace {

// The program started on the demo world, as a person runs it, with the focus
// dimmer turned on.
class FocusDimmerCadenceScenarioTest : public DelegateScenarioFixture {
  protected:
    FocusDimmerCadenceScenarioTest() {
        SimWorldFile::demo().build(desktop());
        delegate.applicationDidFinishLaunching();
        after(1);
        // The user clicks into the front window of the world.
        desktop().application(frontWindow().pid())->activate();
        delegate.focusDimmer()->toggleEnabled();
    }
    ~FocusDimmerCadenceScenarioTest() override { delegate.applicationWillTerminate(); }

    // Virtual time in steps of 10 ms, every read run as it comes.
    void after(double seconds) {
        for (double step = 0; step < seconds - 1e-9; step += 0.01) {
            dispatch().advance(0.01);
            while (dispatch().drain(LYFocusDimmer::kReadQueueLabel) + dispatch().runUntilIdle() > 0) {
            }
        }
    }
    // The front window of the applications of the world (it has some).
    SimWindow &frontWindow() {
        quint32 front = 0;
        for (const SimWorldState::Window &window : SimWorldState::read(desktop()).windows)
            if (!window.own && window.onScreen && !front)
                front = window.number;
        return *desktop().window(front);
    }
    double interval() { return delegate.focusDimmer()->maintenance().timer()->interval(); }

    QYAppDelegate delegate{};
};

// The simulated window server tells the dimmer of the world's changes, so
// once the picture is steady the dimmer trusts its events and runs its slow
// timer, re-reading every 2 s; a moved window brings the fast timer back
// until the picture is steady again.
TEST_F(FocusDimmerCadenceScenarioTest, OnTheDemoWorldTheDimmerSettlesToItsSlowTimer) {
    after(3);
    LYFocusDimmer &dimmer = *delegate.focusDimmer();
    ASSERT_TRUE(dimmer.isEnabled());
    ASSERT_TRUE(dimmer.windowEvents() && dimmer.windowEvents()->receiving());
    EXPECT_EQ(interval(), 0.5);
    const quint64 reads = dimmer.fullSnapshots();
    after(10);
    EXPECT_NEAR(double(dimmer.fullSnapshots() - reads), 5, 1) << "a steady picture is read every 2 s";

    frontWindow().setFrame(frontWindow().frame().translated(40, 0));
    after(0.05);
    EXPECT_EQ(interval(), 0.15);
    after(3);
    EXPECT_EQ(interval(), 0.5);
}

} // namespace
