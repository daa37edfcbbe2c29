/*
 * Runs FDReadSnapshot on a simulated desktop and checks the focus, the candidate lists, the
 * screens' groups and the failure text that come back. A request built by the fixture carries
 * shared pointers to its focus, group and owner-state caches, so what one read stores is there for
 * the next read of the same test; several tests alter or clear a cache in between for that reason.
 * Whether a cache was used is judged from outside, by comparing the number of Accessibility calls
 * made to the editor's process before and after a read. Two tests call the cache's reuse rule and
 * the dim plan directly.
 */
#include "focus/FDPlan.h"
#include "focus/FDScreenDescriptor.h"
#include "focus/FDSettings.h"
#include "focus/FDSnapshotReader.h"
#include "focus/FocusRows.h"
#include "focus/LYFocusSpaces.h"
#include "platform/Accessibility.h"
#include "platform/sim/SimSpaces.h"
#include "support/LYTestFixture.h"

#include <QJsonArray>

namespace {

// The two reasons for a missing focus. The first stands when the focused window could not be read
// or is minimized; the second when a window was named but no eligible row fits it.
const QString Unreadable = "暂时读不到焦点窗口，已撤下遮罩";
const QString Mismatch = "焦点窗口与当前空间暂不匹配，已撤下遮罩";

// One display; the focused application "com.one" with its main window, and
// another application beside it.
class SnapshotReaderTest : public LYTestFixture {
  protected:
    // The member initialisers below have already launched both applications when this body runs.
    // The editor's window is added last and so lies in front, which is why the tests expect main
    // before other.
    SnapshotReaderTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982), .uuid = "LAPTOP"});
        other = &viewer.addWindow({.title = "Viewer", .frame = QRectF(700, 100, 600, 400)});
        main = &editor.addWindow({.title = "Main", .frame = QRectF(0, 0, 600, 400)});
    }

    // Built anew for each read, so a changed configuration, display or cache entry takes effect
    // with the next call. The generation is an arbitrary number that the result has to hand back
    // unchanged.
    FDSnapshotRequest request(std::optional<FDFocusHint> hint = std::nullopt) {
        return FDSnapshotRequest{.hint = hint,
                                 .process = editor.pid(),
                                 .generation = 7,
                                 .ownProcess = desktop().ownApplication().pid(),
                                 .configuration = configuration,
                                 .focusCache = focusCache,
                                 .groupCache = groupCache,
                                 .ownerStates = ownerStates,
                                 .screens = *LYFocusSpaces().contextsForScreens(FDDisplayDescriptors())};
    }
    FDSnapshotResult read(std::optional<FDFocusHint> hint = std::nullopt) {
        return FDReadSnapshot(request(hint));
    }
    // Names the focus by window number, which costs no Accessibility call itself. Calls counted
    // around it therefore come from reading the group.
    FDSnapshotResult readFocus(const SimWindow &window) { return read(FDFocusHint{.id = window.number()}); }
    // A running total since the launch; tests compare two values instead of expecting an absolute
    // one.
    int calls() { return desktop().accessibilityCalls(editor.pid()); }

    SimApplication &viewer = desktop().launchApplication({"com.two", "Viewer"});
    SimApplication &editor = desktop().launchApplication({"com.one", "Editor"});
    SimWindow *main = nullptr, *other = nullptr;
    // Independent screens are on in these defaults, which the tests without a focus depend on
    // until one switches them off.
    QJsonObject configuration = FDDefaultSettings();
    std::shared_ptr<FDFocusCache> focusCache = std::make_shared<FDFocusCache>();
    std::shared_ptr<FDGroupCache> groupCache = std::make_shared<FDGroupCache>();
    std::shared_ptr<FDOwnerStates> ownerStates = std::make_shared<FDOwnerStates>();
};

// The first read has to ask the application for its focused window and match it to a row; the
// focus cache then lets the second read skip the matching.
TEST_F(SnapshotReaderTest, ReadsTheFocusedWindowThroughAccessibilityOnceAndThenByItsNumber) {
    const FDSnapshotResult first = read();
    ASSERT_TRUE(first.focus);
    EXPECT_EQ(first.focus->id, main->number());
    EXPECT_TRUE(first.failure.isNull());
    EXPECT_EQ(first.generation, 7u);
    EXPECT_EQ(focusCache->id, main->number()) << "the match is remembered";
    EXPECT_EQ(fdIDs(first.candidates), (QList<quint32>{main->number(), other->number()}));
    EXPECT_EQ(first.screens.first().group(editor.pid())->id, main->number());

    // The same element again: no geometry read, so a frame the window server
    // has not caught up with does not matter.
    main->setFrame(QRectF(5, 5, 600, 400));
    // Taken after the frame was changed, so that the difference below belongs to the second read
    // alone.
    const int before = calls();
    const FDSnapshotResult second = read();
    EXPECT_EQ(second.focus->id, main->number());
    // Resolving a focus may read the window but must not move it; the frame set above is not
    // counted as a write through Accessibility.
    EXPECT_EQ(main->writeCount("AXPosition"), 0);
    EXPECT_LT(calls() - before, 4) << "focused window and role, no minimized, position or size";
}

TEST_F(SnapshotReaderTest, ASheetIsReplacedByItsParentWindowAtMostFourLevelsUp) {
    SimWindow *parent = main;
    QList<SimWindow *> sheets;
    for (int level = 0; level < 5; ++level) {
        // The frames start 10 points apart, more than the 3 points by which a frame may differ and
        // still match, so no sheet can be mistaken for its neighbour. Each sheet hangs on the one
        // before it, the first on main.
        sheets.append(&editor.addWindow({.frame = QRectF(50 + level * 10, 0, 300, 200),
                                         .role = "AXSheet",
                                         .subrole = "AXUnknown",
                                         .sheetOf = parent->number()}));
        parent = sheets.last();
    }
    editor.focus(*sheets[0]);
    EXPECT_EQ(read().focus->id, main->number());
    // From index 4 the climb passes 3, 2 and 1 and ends at 0. That window is itself a sheet, and
    // it is still the answer: the limit ends the climb without failing the read.
    editor.focus(*sheets[4]);
    EXPECT_EQ(read().focus->id, sheets[0]->number()) << "four climbs from the fifth sheet";
}

TEST_F(SnapshotReaderTest, AFocusThatCannotBePlacedGivesItsReason) {
    // A minimized window counts as unreadable, although Accessibility still reports it as focused.
    // It has to be restored before the frame cases, which need main on screen.
    main->setMinimized(true);
    FDSnapshotResult result = read();
    EXPECT_EQ(result.failure, Unreadable);
    EXPECT_FALSE(result.focus);
    main->setMinimized(false);

    // Matched by frame within 3 points in each of x, y, width and height.
    const struct {
        // Main lies at 0, 0 with 600 by 400. The first hint is off by exactly 3 in all four
        // numbers and still matches, so the limit is inclusive; the other two are off by 4 in a
        // single number, which is enough to refuse them.
        QRectF hint;
        bool matches;
    } cases[] = {
        {QRectF(3, -3, 603, 397), true}, {QRectF(4, 0, 600, 400), false}, {QRectF(0, 0, 600, 404), false}};
    for (const auto &c : cases) {
        result = read(FDFocusHint{.rect = c.hint});
        EXPECT_EQ(result.focus.has_value(), c.matches) << c.hint.x() << " " << c.hint.height();
        // An empty QString compares equal to a null one, so for a match this asks just that no
        // reason is given.
        EXPECT_EQ(result.failure, c.matches ? QString() : Mismatch);
    }
}

TEST_F(SnapshotReaderTest, OwnPanelsHiddenApplicationsAndTransparentWindowsAreNeverCandidates) {
    // The two alphas sit on either side of the limit: 0.01 is already too faint, 0.011 is a
    // candidate.
    SimWindow &faint = editor.addWindow({.title = "Faint", .frame = QRectF(0, 500, 300, 300), .alpha = 0.01});
    SimWindow &light =
        editor.addWindow({.title = "Light", .frame = QRectF(0, 500, 300, 300), .alpha = 0.011});
    editor.focus(*main);
    FDSnapshotRequest asked = request(FDFocusHint{.id = main->number()});
    // The viewer's window plays the part of one of the dimmer's panels. With faint dropped for its
    // alpha as well, two of the four windows remain candidates.
    asked.panelIDs = {other->number()};
    EXPECT_EQ(fdIDs(FDReadSnapshot(asked).candidates), (QList<quint32>{light.number(), main->number()}));
    EXPECT_EQ(FDReadSnapshot(asked).planningStack.size(), 4) << "the full stack still has them";
    (void)faint;

    // A focus among them is no focus: the cache is emptied, unless a window is previewed.
    ASSERT_TRUE(read().focus);
    // Without an entry to begin with, the later checks for a kept and an emptied cache would prove
    // nothing.
    ASSERT_EQ(focusCache->pid, editor.pid());
    main->setAlpha(0);
    // The previewed read has to come first: it leaves the entry in place, while the plain read
    // after it empties the cache.
    FDSnapshotRequest previewed = request();
    previewed.preview = 99;
    EXPECT_EQ(FDReadSnapshot(previewed).failure, Mismatch);
    EXPECT_EQ(focusCache->pid, editor.pid());
    EXPECT_EQ(read().failure, Mismatch);
    EXPECT_EQ(focusCache->pid, 0);

    // Visible again, so that the hidden application is the one reason left for refusing the
    // window.
    main->setAlpha(1);
    editor.hide();
    ownerStates->remove(editor.pid()); // as the dimmer does when the workspace reports the hide
    EXPECT_EQ(read(FDFocusHint{.id = main->number()}).failure, Mismatch);
}

TEST_F(SnapshotReaderTest, WithoutAFocusOnlyIndependentScreensReadTheStacks) {
    // Makes the read fail at its first question, before any window is known. The stacks can then
    // be wanted only for the screens' own leads.
    editor.setAttributeError("AXFocusedWindow", LYAXErrorCannotComplete);
    FDSnapshotResult result = read();
    EXPECT_EQ(result.failure, Unreadable);
    EXPECT_EQ(fdIDs(result.candidates), (QList<quint32>{main->number(), other->number()}));
    EXPECT_TRUE(result.windowIDs);
    EXPECT_TRUE(result.independent);
    EXPECT_TRUE(result.screens.first().group(editor.pid())) << "the screen's lead has its group read";

    // Without independent screens and without a focus nothing can be lit, so the stacks are not
    // read at all. windowIDs has no value now, where it had one above, while the group map exists
    // and is empty.
    configuration["independentScreens"] = false;
    result = read();
    EXPECT_TRUE(result.candidates.isEmpty());
    EXPECT_TRUE(result.planningStack.isEmpty());
    EXPECT_TRUE(result.pointerStack.isEmpty());
    EXPECT_FALSE(result.windowIDs);
    EXPECT_TRUE(result.screens.first().mainWindowGroups->isEmpty());
}

// The group cache spares every Accessibility call while the lead and its
// application's windows (numbers and layers) stay the same, for a second.
TEST_F(SnapshotReaderTest, TheGroupCacheHoldsForASecondWhileTheLeadsWindowsStayTheSame) {
    SimWindow &spare = editor.addWindow({.title = "Spare", .frame = QRectF(0, 500, 300, 300)});
    editor.focus(*main);
    // Fills the cache; the count is taken after it so that the next read is measured alone.
    readFocus(*main);
    int before = calls();
    readFocus(*main);
    EXPECT_EQ(calls(), before) << "no Accessibility call on the second read";

    // The cases run in order on the same desktop and build on one another: the layer is put back
    // by the case after the one that changed it. The last advances the clock by exactly 1 second,
    // which is already too old.
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"a new window",
         [&] {
             editor.addWindow({.title = "New", .frame = QRectF(0, 500, 300, 300)});
             editor.focus(*main);
         }},
        {"a window closed", [&] { spare.close(); }},
        {"a layer changed", [&] { main->setLevel(3); }},
        {"a layer back", [&] { main->setLevel(0); }},
        {"a second passed", [&] { dispatch().advance(1.0); }},
    };
    for (const auto &c : cases) {
        c.change();
        before = calls();
        readFocus(*main);
        EXPECT_GT(calls(), before) << c.name;
        // The second half of the check: the changed state must be cached in its turn, or the cache
        // would merely be off after the first change.
        before = calls();
        readFocus(*main);
        EXPECT_EQ(calls(), before) << c.name << ": cached again";
    }

    // A different lead of the same application.
    SimWindow &second = editor.addWindow({.title = "Second", .frame = QRectF(0, 500, 300, 300)});
    // Puts second's group into the application's one entry. The windows are the same in both
    // reads, so the calls made for main afterwards are due to the different lead alone.
    readFocus(second);
    before = calls();
    readFocus(*main);
    EXPECT_GT(calls(), before);
}

TEST_F(SnapshotReaderTest, GroupCacheEntriesAreReusedOnlyWhenPresentYoungAndOfTheSameSignature) {
    // A signature is the lead's number and the layers of its application's windows by number: here
    // window 1 at layer 0 and window 201 at layer 3.
    const FDSignature signature{.leadID = 1, .members = {{1, 0}, {201, 3}}};
    const FDGroupCacheEntry cached{.group = FDMainWindowGroup{1, {201}}, .time = 100, .signature = signature};
    const struct {
        const char *name;
        FDGroupCacheEntry entry;
        FDSignature signature;
        // The entry was stored at 100. An age of 0.999 is accepted and an age of 1 refused; a
        // negative age, as after a clock set back, is refused as well instead of counting as
        // young.
        double now;
        bool reusable;
    } cases[] = {
        {"fresh", cached, signature, 100.999, true},
        {"one second old", cached, signature, 101, false},
        {"from the future", cached, signature, 99.9, false},
        {"a failed read", {.time = 100, .signature = signature}, signature, 100.1, false},
        {"another lead", cached, {.leadID = 2, .members = signature.members}, 100.1, false},
        {"a member's layer", cached, {.leadID = 1, .members = {{1, 0}, {201, 0}}}, 100.1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FDGroupCacheReusable(&c.entry, c.signature, c.now), c.reusable) << c.name;
    // Null stands for a process without an entry.
    EXPECT_FALSE(FDGroupCacheReusable(nullptr, signature, 100));
    // Row 2 belongs to process 20 and is left out; rows 1 and 3 belong to the lead's process 10
    // and enter with layers 0 and 3.
    EXPECT_EQ(FDGroupSignature({fdRow(1, 10, 0, {}), fdRow(2, 20, 0, {}), fdRow(3, 10, 3, {})},
                               fdRow(1, 10, 0, {})),
              (FDSignature{.leadID = 1, .members = {{1, 0}, {3, 3}}}));
}

TEST_F(SnapshotReaderTest, AFailedGroupReadIsTriedAgainByTheNextRead) {
    editor.setAttributeError("AXMainWindow", LYAXErrorCannotComplete);
    readFocus(*main);
    // The failure is stored as an entry without a group. Such an entry is not reusable at any age,
    // so the next read asks again without waiting for the second to pass.
    ASSERT_TRUE(groupCache->contains(editor.pid()));
    EXPECT_FALSE(groupCache->value(editor.pid()).group);
    editor.setAttributeError("AXMainWindow", 0);
    const FDSnapshotResult result = readFocus(*main);
    EXPECT_TRUE(result.screens.first().group(editor.pid()));
}

TEST_F(SnapshotReaderTest, TheCacheIsEmptiedBeyondSixtyFourEntriesAndNeverHoldsThisProgram) {
    // Made in place: GCC's optimizer takes a moved-in empty optional for uninitialized.
    for (qint32 pid = 1; pid <= 64; ++pid)
        groupCache->emplace(-pid);
    // The 64 placeholders have negative keys, which cannot collide with a real process. At 64 the
    // limit is not yet passed, so the clearing is left to the read that finds 65.
    readFocus(*main);
    EXPECT_EQ(groupCache->size(), 65) << "64 kept, the editor's added";
    readFocus(*main);
    EXPECT_EQ(groupCache->size(), 1) << "65 emptied before the read";

    groupCache->clear();
    SimWindow &own = desktop().ownApplication().addWindow({.title = "岚页", .frame = QRectF(0, 0, 800, 600)});
    FDSnapshotRequest asked = request(FDFocusHint{.id = own.number()});
    // Both the hint and the process name this program. Its window may be the focus, but its group
    // is neither asked for nor stored, so the program sends no Accessibility request to itself.
    asked.process = desktop().ownApplication().pid();
    const int before = desktop().accessibilityCalls(asked.process);
    ASSERT_EQ(FDReadSnapshot(asked).focus->id, own.number());
    EXPECT_TRUE(groupCache->isEmpty());
    EXPECT_EQ(desktop().accessibilityCalls(asked.process), before);
}

// A focused floating popup that the application declares a transient of its
// main window lights the main window at the normal level.
TEST_F(SnapshotReaderTest, AConfirmedTransientFocusResolvesToItsMainWindow) {
    // The first three subroles mark a transient; a standard window and an empty subrole do not,
    // and those popups stay the focus at their own layer 3.
    for (const QString subrole : {"AXFloatingWindow", "AXDialog", "AXSystemDialog", "AXStandardWindow", ""}) {
        SimWindow &popup = editor.addWindow(
            {.title = "Popup", .frame = QRectF(80, 80, 50, 50), .subrole = subrole, .layer = 3});
        editor.focus(*main);
        // Makes every round start from a fresh group read, whatever the round before it left
        // behind.
        groupCache->clear();
        const FDSnapshotResult result = readFocus(popup);
        const bool transient = subrole.startsWith("AXF") || subrole.endsWith("Dialog");
        EXPECT_EQ(result.focus->id, transient ? main->number() : popup.number()) << subrole.toStdString();
        EXPECT_EQ(result.focus->layer, transient ? 0 : 3);
        // Carries the resolved focus through to the plan: what is lit must be at the main window's
        // level, not at the popup's.
        const FDPlan plan =
            FDPlanForScreens(result.candidates, result.focus, result.screens, configuration, {});
        EXPECT_EQ(plan.first().level, transient ? 0 : 3);
        popup.close();
    }
}

// An emoji panel opening under a new number each time above the main
// window: the group cached before it, or with it, is never reused.
TEST_F(SnapshotReaderTest, APopupOpeningAndClosingAgainAndAgainIsNeverServedAStaleGroup) {
    // Stores a group without transients, the stale answer that the first cycle must not get.
    readFocus(*main);
    // Nothing in the loop advances the clock, so expiry after a second cannot be what forces the
    // fresh reads; the changed set of windows has to.
    for (int cycle = 0; cycle < 40; ++cycle) {
        SimWindow &emoji = editor.addWindow(
            {.title = "Emoji", .frame = QRectF(80, 80, 50, 50), .subrole = "AXFloatingWindow", .layer = 3});
        editor.focus(*main);
        int before = calls();
        EXPECT_EQ(readFocus(*main).screens.first().group(editor.pid())->transientIDs,
                  QList<quint32>{emoji.number()})
            << cycle;
        EXPECT_GT(calls(), before) << cycle;
        emoji.close();
        // Counted again after closing, because the group with the popup is now the stale one.
        before = calls();
        EXPECT_TRUE(readFocus(*main).screens.first().group(editor.pid())->transientIDs.isEmpty()) << cycle;
        EXPECT_GT(calls(), before) << cycle;
    }
}

} // namespace
