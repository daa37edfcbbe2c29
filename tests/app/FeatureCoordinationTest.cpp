/*
 * Checks how the features are kept out of each other's way: which panel owns the overlay, which
 * gates are open, whose answer wins for a shortcut conflict, and which callbacks carry a call from
 * one feature to another. The tests build the coordinator, gates, conflict chain and wiring over
 * FakeFeatures, change a double or the shell state, and compare the answers or the journal with an
 * exact list. Since the five doubles of a test share one journal, such a list pins the order
 * across features as well as the calls themselves. Where setup may already have made calls, the
 * journal is cleared before the step under test.
 */
#include "app/FakeFeature.h"
#include "app/QYConflictChain.h"
#include "app/QYFeatureWiring.h"
#include "app/QYGates.h"
#include "app/QYMenuCommands.h"
#include "app/QYOverlayCoordinator.h"
#include "app/QYWindowShortcuts.h"
#include "base/LYManualDispatch.h"
#include "input/LYEventHubCallbacks.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Owners and sources are numbers: 0 is nobody, 1 the window switcher and 2 the Dock preview. The
// list in calls is the complete journal of the step, so an empty list demands that no feature is
// called.
struct OverlayRow {
    const char *name;
    int ownerBefore;
    int source;
    bool active;
    int ownerAfter;
    QStringList calls;
};

class OverlayOwnerTest : public ::testing::TestWithParam<OverlayRow> {};

TEST_P(OverlayOwnerTest, ChangesOwnerAndTellsTheOtherFeatures) {
    const OverlayRow &row = GetParam();
    FakeFeatures fakes;
    const QYFeatureSet features = fakes.set();
    QYOverlayCoordinator overlay(features);
    // The starting owner is set through a normal activation. With 0 the coordinator is left as
    // built, since it starts without an owner.
    if (row.ownerBefore != 0)
        overlay.overlaySourceActive(row.ownerBefore, true);
    // The activation above makes calls of its own, which would otherwise stand in front of the
    // expected list.
    fakes.journal.clear();

    overlay.overlaySourceActive(row.source, row.active);

    EXPECT_EQ(overlay.overlayOwner(), row.ownerAfter);
    EXPECT_EQ(fakes.journal, row.calls);
}

// Window 0 with pid 0 takes the preview back from the dimmer. Rows expect it when the owner
// changes, but not when the current owner merely reports again.
const QString cleared = QStringLiteral("FD.setWindowSwitcherPreviewWindow(0,0)");

// On activation the dimmer hears first, then the other panel may be cancelled, and the app
// switcher comes last. The two panels differ: the window switcher cancels the Dock preview even
// when nobody owned the overlay, while the Dock preview cancels the window switcher only when it
// takes over from it. Only the window switcher sets the app switcher's overlay flag to 1. When the
// owner goes away, the preview is cleared before the dimmer is told 0, the reverse of activation.
// A late "inactive" from a panel that is not the owner changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, OverlayOwnerTest,
    ::testing::Values(OverlayRow{"WindowSwitcherFromNone",
                                 0,
                                 1,
                                 true,
                                 1,
                                 {"FD.setWindowSwitcherActive(1)", cleared, "DP.cancel",
                                  "AS.setWindowOverlayActive(1)", "AS.refreshEventRouting"}},
                      OverlayRow{"DockPreviewFromNone",
                                 0,
                                 2,
                                 true,
                                 2,
                                 {"FD.setWindowSwitcherActive(1)", cleared, "AS.setWindowOverlayActive(0)",
                                  "AS.refreshEventRouting"}},
                      OverlayRow{"DockPreviewTakesOverFromWindowSwitcher",
                                 1,
                                 2,
                                 true,
                                 2,
                                 {"FD.setWindowSwitcherActive(1)", cleared, "WS.cancel",
                                  "AS.setWindowOverlayActive(0)", "AS.refreshEventRouting"}},
                      OverlayRow{"WindowSwitcherTakesOverFromDockPreview",
                                 2,
                                 1,
                                 true,
                                 1,
                                 {"FD.setWindowSwitcherActive(1)", cleared, "DP.cancel",
                                  "AS.setWindowOverlayActive(1)", "AS.refreshEventRouting"}},
                      OverlayRow{"WindowSwitcherAgainKeepsPreview",
                                 1,
                                 1,
                                 true,
                                 1,
                                 {"FD.setWindowSwitcherActive(1)", "DP.cancel",
                                  "AS.setWindowOverlayActive(1)", "AS.refreshEventRouting"}},
                      OverlayRow{"DockPreviewAgainKeepsPreview",
                                 2,
                                 2,
                                 true,
                                 2,
                                 {"FD.setWindowSwitcherActive(1)", "AS.setWindowOverlayActive(0)",
                                  "AS.refreshEventRouting"}},
                      OverlayRow{"OwnerGoesAway",
                                 1,
                                 1,
                                 false,
                                 0,
                                 {cleared, "FD.setWindowSwitcherActive(0)", "AS.setWindowOverlayActive(0)",
                                  "AS.refreshEventRouting"}},
                      OverlayRow{"LateReportOfTheOtherPanel", 1, 2, false, 1, {}},
                      OverlayRow{"SourceZeroIgnored", 2, 0, true, 2, {}},
                      OverlayRow{"NothingGoesAwayFromNone", 0, 2, false, 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// With owner 1, the reports from sources 2 and 0 are dropped and just window 88 of pid 502 gets
// through. A panel that lost the overlay therefore cannot move the dimmer's preview.
TEST(OverlayCoordinatorTest, OnlyTheOwnersPreviewReachesTheDimmer) {
    FakeFeatures fakes;
    const QYFeatureSet features = fakes.set();
    QYOverlayCoordinator overlay(features);
    overlay.overlaySourceActive(1, true);
    fakes.journal.clear();

    overlay.overlaySourcePreviewWindow(2, 77, 501);
    overlay.overlaySourcePreviewWindow(0, 77, 501);
    overlay.overlaySourcePreviewWindow(1, 88, 502);

    EXPECT_EQ(fakes.journal, QStringList{"FD.setWindowSwitcherPreviewWindow(88,502)"});
}

TEST(OverlayCoordinatorTest, CancellingTheOverlaysClosesThePanelsThenTheAppBar) {
    FakeFeatures fakes;
    const QYFeatureSet features = fakes.set();
    QYOverlayCoordinator overlay(features);

    // The first three journal entries come from this call and the last two from cancelPanels,
    // which leaves the app bar alone. No panel owns the overlay here, so the cancels do not depend
    // on ownership.
    overlay.cancelSwitchingOverlays();
    overlay.cancelPanels();

    EXPECT_EQ(fakes.journal,
              (QStringList{"DP.cancel", "WS.cancel", "AS.dismissOverlay", "DP.cancel", "WS.cancel"}));
}

// The default set stands for a shell without features. Ownership is still given and taken back, so
// the final owner is 0 again and the calls in between must get by without a feature to talk to.
TEST(OverlayCoordinatorTest, AbsentFeaturesAreSkipped) {
    QYFeatureSet none;
    QYOverlayCoordinator overlay(none);
    overlay.overlaySourceActive(1, true);
    overlay.overlaySourcePreviewWindow(1, 3, 4);
    overlay.cancelSwitchingOverlays();
    overlay.overlaySourceActive(1, false);
    EXPECT_EQ(overlay.overlayOwner(), 0);
}

// Which single condition closes which gate: {quick layout, window switcher
// presents, tracking, Dock preview presents, update proceeds}.
struct GateRow {
    const char *name;
    // Receives the three places where a condition can live: the shell state, the doubles and the
    // overlay coordinator.
    std::function<void(QYShellState &, FakeFeatures &, QYOverlayCoordinator &)> arrange;
    std::array<bool, 5> open;
};

class GateTest : public ::testing::TestWithParam<GateRow> {};

TEST_P(GateTest, AnswersFromTheStateAtTheCall) {
    FakeFeatures fakes;
    const QYFeatureSet features = fakes.set();
    QYOverlayCoordinator overlay(features);
    QYShellState state;
    // Built before arrange runs, so a row passes only if the gates read the state when asked and
    // not when constructed.
    QYGates gates(state, features, overlay);

    GetParam().arrange(state, fakes, overlay);

    // The order has to match GateRow::open, because the arrays are compared position by position.
    const std::array<bool, 5> answers{gates.quickLayoutCanApply(), gates.windowSwitcherCanPresent(),
                                      gates.shouldTrackWindowUse(), gates.dockPreviewCanPresent(),
                                      gates.updateCanProceed()};
    EXPECT_EQ(answers, GetParam().open);
}

// Answers the questions that the shell state holds as callables. The Idle row leaves them unset
// and expects open gates, so an unset question counts as "no".
auto yes = [] { return true; };

// Each row after Idle changes one condition, so a closed gate can be traced to it. A panel does
// not shut itself out: with the window switcher interacting or owning the overlay, its own gate
// stays open, and the same holds for the Dock preview. A sheet closes the quick layout, whereas an
// open editor or a modal window does not. Tracking closes in just three rows: Busy,
// AppSwitcherInteracting and DockPreviewOwnsOverlay.
INSTANTIATE_TEST_SUITE_P(
    Table, GateTest,
    ::testing::Values(
        GateRow{"Idle", [](auto &, auto &, auto &) {}, {true, true, true, true, true}},
        GateRow{"Busy", [](auto &s, auto &, auto &) { s.busy = true; }, {false, false, false, false, false}},
        GateRow{"SessionLost",
                [](auto &s, auto &, auto &) { s.sessionActive = false; },
                {false, false, true, false, false}},
        GateRow{"EditorOpen",
                [](auto &s, auto &, auto &) { s.editorOpen = yes; },
                {true, false, true, false, false}},
        GateRow{
            "Sheet", [](auto &s, auto &, auto &) { s.hasSheet = yes; }, {false, false, true, false, false}},
        GateRow{"Modal",
                [](auto &s, auto &, auto &) { s.hasModalWindow = yes; },
                {true, false, true, false, false}},
        GateRow{"WindowSwitcherInteracting",
                [](auto &, auto &f, auto &) { f.windowSwitcher.interacting = true; },
                {false, true, true, false, false}},
        GateRow{"DockPreviewInteracting",
                [](auto &, auto &f, auto &) { f.dockPreview.interacting = true; },
                {false, true, true, true, false}},
        GateRow{"AppSwitcherInteracting",
                [](auto &, auto &f, auto &) { f.appSwitcher.interacting = true; },
                {false, true, false, false, false}},
        GateRow{"DimmerSuspended",
                [](auto &, auto &f, auto &) { f.focusDimmer.suspended = true; },
                {true, true, true, false, true}},
        GateRow{"WindowSwitcherOwnsOverlay",
                [](auto &, auto &, auto &o) { o.overlaySourceActive(1, true); },
                {true, true, true, false, true}},
        GateRow{"DockPreviewOwnsOverlay",
                [](auto &, auto &, auto &o) { o.overlaySourceActive(2, true); },
                {true, true, false, true, true}}),
    [](const auto &info) { return std::string(info.param.name); });

// Gives several features the same combination, so that the text which comes back shows who was
// asked first.
class ConflictChainTest : public ::testing::Test {
  protected:
    ConflictChainTest() {
        // One entry with a known action, one with a fractional number, one with a Boolean and one
        // with a negative key code.
        settings_[QStringLiteral("hotkeys")] = QJsonObject{
            {QStringLiteral("restoreAll"), QJsonObject{{"keyCode", 15}, {"modifiers", 4352}}},
            {QStringLiteral("zoom"), QJsonObject{{"keyCode", 6}, {"modifiers", 256.7}}},
            {QStringLiteral("broken"), QJsonObject{{"keyCode", true}, {"modifiers", 256}}},
            {QStringLiteral("negative"), QJsonObject{{"keyCode", -1}, {"modifiers", 256}}},
        };
        // All three claim (1, 256), each under its own journal name.
        for (FakeFeature *feature : {&fakes_.appSwitcher, &fakes_.windowSwitcher, &fakes_.quickLayout})
            feature->conflicts[{1, 256}] = feature == &fakes_.appSwitcher      ? "AS"
                                           : feature == &fakes_.windowSwitcher ? "WS"
                                                                               : "QL";
        // The app switcher is left out of (2, 256), which brings out the second place in each
        // order.
        fakes_.quickLayout.conflicts[{2, 256}] = "QL";
        fakes_.windowSwitcher.conflicts[{2, 256}] = "WS";
        // The same combination as the restoreAll hot key above, so that a feature's claim and a
        // layout hot key compete.
        fakes_.quickLayout.conflicts[{15, 4352}] = "QL";
    }

    FakeFeatures fakes_;
    QYFeatureSet features_ = fakes_.set();
    QJsonObject settings_;
    // The chain asks for the settings through this callback, so entries added later in the
    // constructor body are seen. The explicit return type matters: without it the lambda would
    // return a copy instead of a reference to settings_.
    QYConflictChain chain_{features_, [this]() -> const QJsonObject & { return settings_; }};
};

TEST_F(ConflictChainTest, EachAskerGetsTheFirstAnswerOfItsOrder) {
    EXPECT_EQ(chain_.forQuickLayout(1, 256), "AS");
    EXPECT_EQ(chain_.forGeneralSettings(1, 256), "AS");
    // The app switcher claims this pair too, but its own claim is passed over and the quick
    // layout, ahead of the window switcher, answers.
    EXPECT_EQ(chain_.forAppSwitcher(1, 256), "QL");
    EXPECT_EQ(chain_.forWindowSwitcher(1, 256), "AS");

    // Without the first answer, the next in each order speaks.
    EXPECT_EQ(chain_.forQuickLayout(2, 256), "WS");
    EXPECT_EQ(chain_.forAppSwitcher(2, 256), "QL");
    EXPECT_EQ(chain_.forWindowSwitcher(2, 256), "QL");
    EXPECT_EQ(chain_.forGeneralSettings(2, 256), "WS");
}

TEST_F(ConflictChainTest, AFeatureIsNeverAskedAboutItself) {
    fakes_.appSwitcher.conflicts.clear();
    fakes_.windowSwitcher.conflicts.clear();
    // Only the quick layout claims (1, 256); it must not hear its own echo, and
    // the layout hot keys are asked in its place.
    EXPECT_EQ(chain_.forQuickLayout(1, 256), std::nullopt);
    EXPECT_EQ(chain_.forQuickLayout(15, 4352),
              "此组合已分配给“恢复全部窗口”。请先在“通用设置 → 全局快捷键”中修改。");
    // With this claim gone only the restoreAll hot key still holds (15, 4352). General settings
    // get no conflict for it, unlike the quick layout above, so the layout hot keys are not part
    // of their order.
    fakes_.quickLayout.conflicts.clear();
    EXPECT_EQ(chain_.forGeneralSettings(15, 4352), std::nullopt);
}

// Asks the stored hot keys directly. The quick layout double also claims (15, 4352), yet the
// answer names restoreAll, so the features are not consulted here.
TEST_F(ConflictChainTest, LayoutHotKeysReadUnsigned32BitNumbers) {
    EXPECT_EQ(chain_.legacyLayoutShortcutConflict(15, 4352),
              "此组合已分配给“恢复全部窗口”。请先在“通用设置 → 全局快捷键”中修改。");
    // An unknown action is named as itself; 256.7 truncates to 256.
    EXPECT_EQ(chain_.legacyLayoutShortcutConflict(6, 256),
              "此组合已分配给“zoom”。请先在“通用设置 → 全局快捷键”中修改。");
    // A Boolean key code and a negative one match nothing.
    EXPECT_EQ(chain_.legacyLayoutShortcutConflict(1, 256), std::nullopt);
    // This is -1 wrapped to 32 bits; a plain cast of the stored key code would make the "negative"
    // entry match.
    EXPECT_EQ(chain_.legacyLayoutShortcutConflict(4294967295u, 256), std::nullopt);
    EXPECT_EQ(chain_.forWindowSwitcher(9, 9), std::nullopt);
}

} // namespace

namespace {

// Wires the doubles once in the constructor, after which a test fires a stored callback on one
// double and looks for the effect on another. The members stand in the order of their
// dependencies, since the gates and the chain are built from the ones above them.
class FeatureWiringTest : public ::testing::Test {
  protected:
    FeatureWiringTest() {
        QYFeatureWiring::wire(features_, overlay_, gates_, chain_,
                              [this](const QString &line) { lines_.append(line); });
    }

    FakeFeatures fakes_;
    QYFeatureSet features_ = fakes_.set();
    QYOverlayCoordinator overlay_{features_};
    QYShellState state_;
    QYGates gates_{state_, features_, overlay_};
    QJsonObject settings_;
    QYConflictChain chain_{features_, [this]() -> const QJsonObject & { return settings_; }};
    QStringList lines_;
};

TEST_F(FeatureWiringTest, DiagnosticsGetTheFeaturesPrefixWithNothingBetween) {
    // The text already begins with the feature's name and still gets the prefix: it is joined on
    // as it is, without removing the repetition.
    fakes_.windowSwitcher.onDiagnostic("窗口切换已取消");
    fakes_.appSwitcher.onDiagnostic("a");
    fakes_.quickLayout.onDiagnostic("b");
    fakes_.focusDimmer.onDiagnostic("c");
    fakes_.dockPreview.onDiagnostic("d");
    EXPECT_EQ(lines_, (QStringList{"窗口切换：窗口切换已取消", "快捷键：a", "快捷布局：b", "专注：c",
                                   "Dock 预览：d"}));
}

TEST_F(FeatureWiringTest, PanelReportsGatesConflictsAndChangesReachTheShell) {
    // A visible panel becomes overlay owner. Owner 2 closes window use tracking, and the switch to
    // owner 1 below closes the Dock preview's gate.
    fakes_.dockPreview.onVisibilityChanged(true);
    EXPECT_EQ(overlay_.overlayOwner(), 2);
    EXPECT_FALSE(fakes_.windowSwitcher.shouldTrackWindowUse());
    fakes_.windowSwitcher.onVisibilityChanged(true);
    EXPECT_EQ(overlay_.overlayOwner(), 1);
    EXPECT_FALSE(fakes_.dockPreview.gate());
    fakes_.journal.clear();
    // The window switcher owns the overlay by now, so its window 5 goes through and the Dock
    // preview's window 7 is dropped.
    fakes_.windowSwitcher.onPreviewFocus(5, 6);
    fakes_.dockPreview.onPreviewFocus(7, 8);
    EXPECT_EQ(fakes_.journal, QStringList{"FD.setWindowSwitcherPreviewWindow(5,6)"});

    // An overlay owned by the window switcher closes neither of the next two gates, as the gate
    // table shows, so busy must be what closes them.
    state_.busy = true;
    EXPECT_FALSE(fakes_.quickLayout.gate());
    EXPECT_FALSE(fakes_.windowSwitcher.gate());

    // The claim is visible to the quick layout but not to the window switcher itself, which would
    // otherwise be refused its own shortcut.
    fakes_.windowSwitcher.conflicts[{3, 256}] = "全部窗口切换";
    EXPECT_EQ(fakes_.quickLayout.shortcutConflict(3, 256), "全部窗口切换");
    EXPECT_EQ(fakes_.windowSwitcher.shortcutConflict(3, 256), std::nullopt);

    fakes_.journal.clear();
    // Each change makes the app switcher refresh its event routing once; two changes are not
    // merged into one.
    fakes_.focusDimmer.onChange();
    fakes_.dockPreview.onChange();
    EXPECT_EQ(fakes_.journal, (QStringList{"AS.refreshEventRouting", "AS.refreshEventRouting"}));
}

TEST_F(FeatureWiringTest, AMovedWindowReachesTheDimmerAndASuspendedDimmerCancelsTheOverlays) {
    fakes_.journal.clear();
    fakes_.quickLayout.onWindowGeometryChanged();
    // Gives the same three calls, in the same order, as cancelSwitchingOverlays.
    fakes_.focusDimmer.onPresentationSuspended();
    EXPECT_EQ(fakes_.journal,
              (QStringList{"FD.windowGeometryDidChange", "DP.cancel", "WS.cancel", "AS.dismissOverlay"}));
}

TEST_F(FeatureWiringTest, PagesCommandsAndOwnKeysReachTheirFeatures) {
    QYWorkspaceWindow::Pages pages;
    QYFeatureWiring::wirePages(pages, features_);
    QYMenuCommands commands;
    QYFeatureWiring::wireWindowCommands(commands, features_, state_);
    QYWindowShortcuts shortcuts;
    QYFeatureWiring::wireLocalKeys(shortcuts, features_);
    fakes_.journal.clear();

    EXPECT_EQ(pages.quickLayout(true, nullptr), nullptr);
    commands.showAllWindows();
    commands.showApplicationWindows();
    // The commands were wired earlier and must look at the state when they run. The journal holds
    // one showAll and one showCurrentApplication, both from before this line.
    state_.busy = true; // an operation runs: the switcher stays closed
    commands.showAllWindows();
    commands.showApplicationWindows();
    InputEvent escape;
    escape.keyCode = 53;
    // The result is the double's consumes flag passed through: false here, true for the Dock
    // preview once its flag is set. Both keys are journalled either way.
    EXPECT_FALSE(shortcuts.windowSwitcherKey(escape));
    fakes_.dockPreview.consumes = true;
    EXPECT_TRUE(shortcuts.dockPreviewKey(escape));
    EXPECT_EQ(fakes_.journal, (QStringList{"QL.viewForRegions(1)", "WS.showAll", "WS.showCurrentApplication",
                                           "WS.handleLocalKey(53)", "DP.handleLocalKey(53)"}));
}

// The stop order is not the start order reversed: the quick layout starts last and stops first,
// but the app switcher starts third and stops last.
TEST_F(FeatureWiringTest, StartAndStopInTheirOrders) {
    fakes_.journal.clear();
    QYFeatureWiring::start(features_);
    QYFeatureWiring::stop(features_);
    EXPECT_EQ(fakes_.journal, (QStringList{"DP.start", "WS.start", "AS.start", "FD.start", "QL.start",
                                           "QL.stop", "DP.stop", "WS.stop", "FD.stop", "AS.stop"}));
}

// The app switcher owns the event hub; the hub's questions and routes are
// answered by the other features, in the order the shell gives.
TEST_F(FeatureWiringTest, EventHubQuestionsAndRoutesReachTheOtherFeaturesInOrder) {
    // Holds back work posted to the main queue until runMainTurn, which lets the test look at the
    // journal before and after the deferred call.
    LYManualDispatch dispatch;
    LYEventHubCallbacks hub;
    std::function<void()> willActivate;
    QYFeatureWiring::wireEventHub(hub, willActivate, features_);
    const InputEvent event;

    EXPECT_FALSE(hub.focusPointerNeeded());
    fakes_.focusDimmer.enabled = true;
    EXPECT_TRUE(hub.focusPointerNeeded());
    EXPECT_FALSE(hub.windowKeyboardNeeded());
    fakes_.dockPreview.interacting = true;
    EXPECT_TRUE(hub.windowKeyboardNeeded()) << "an open Dock preview takes keys";
    // Reset so that the next "true" can only come from the window switcher's own wish for the
    // keyboard.
    fakes_.dockPreview.interacting = false;
    fakes_.windowSwitcher.keyboard = true;
    EXPECT_TRUE(hub.windowKeyboardNeeded());
    EXPECT_FALSE(hub.dockPointerNeeded());
    fakes_.dockPreview.pointer = true;
    EXPECT_TRUE(hub.dockPointerNeeded());

    fakes_.journal.clear();
    // The window switcher is offered the event first. Type 10 is not consumed and goes on to the
    // Dock preview; type 11 is consumed, so no DP entry follows it.
    EXPECT_FALSE(hub.onWindowEvent(event, 10));
    fakes_.windowSwitcher.consumes = true;
    EXPECT_TRUE(hub.onWindowEvent(event, 11));
    EXPECT_FALSE(hub.onDockPointerEvent(event, 1));
    // Together with the next two calls this cancels the Dock preview three times. The window
    // switcher gets one ordinary cancel and, for secure input, its separate cancelForSecureInput.
    hub.cancelWindowSwitcher();
    hub.onSecureInputBegan();
    willActivate();
    // The dimmer is prepared at once, inside the callback, but its observePointerDown must wait
    // for the next main turn; the list below therefore ends with preparePointerDown.
    hub.onFocusPointerDown(QPointF(3, 4), 99);
    EXPECT_EQ(fakes_.journal,
              (QStringList{"WS.handleGlobalEvent(10)", "DP.handleGlobalEvent(10)", "WS.handleGlobalEvent(11)",
                           "DP.handlePointerEvent(1)", "DP.cancel", "WS.cancel", "DP.cancel",
                           "WS.cancelForSecureInput", "DP.cancel", "FD.preparePointerDown(3,4)"}));
    dispatch.runMainTurn();
    EXPECT_EQ(fakes_.journal.last(), "FD.observePointerDown(3,4,99)") << "one turn after the tap callback";
}

// The callables stay empty, so a caller can test them to learn that a page, command or key has no
// feature behind it.
TEST(FeatureWiringAbsentTest, WithoutTheFeaturesNoPageCommandOrKeyIsWired) {
    QYWorkspaceWindow::Pages pages;
    QYFeatureWiring::wirePages(pages, QYFeatureSet{});
    QYMenuCommands commands;
    QYShellState state;
    QYFeatureWiring::wireWindowCommands(commands, QYFeatureSet{}, state);
    QYWindowShortcuts shortcuts;
    QYFeatureWiring::wireLocalKeys(shortcuts, QYFeatureSet{});
    EXPECT_FALSE(pages.quickLayout || pages.focus || pages.windowSwitcher || pages.dockPreview);
    EXPECT_FALSE(commands.showAllWindows || commands.showApplicationWindows);
    EXPECT_FALSE(shortcuts.windowSwitcherKey || shortcuts.dockPreviewKey);
}

// Unlike pages and commands, the hub's callbacks are set even without features, so the hub can
// call them unconditionally. Questions answer false, and the four calls at the end pass by simply
// returning.
TEST(FeatureWiringAbsentTest, WithoutTheOtherFeaturesTheHubWantsNothingAndConsumesNothing) {
    LYEventHubCallbacks hub;
    std::function<void()> willActivate;
    const QYFeatureSet none;
    QYFeatureWiring::wireEventHub(hub, willActivate, none);
    const InputEvent event;
    EXPECT_FALSE(hub.focusPointerNeeded() || hub.windowKeyboardNeeded() || hub.dockPointerNeeded());
    EXPECT_FALSE(hub.onWindowEvent(event, 10) || hub.onDockPointerEvent(event, 1));
    hub.cancelWindowSwitcher();
    hub.onSecureInputBegan();
    willActivate();
    hub.onFocusPointerDown(QPointF(), 0);
}

} // namespace
