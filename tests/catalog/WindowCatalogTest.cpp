/*
 * Checks the rules that decide whether the catalog may act, scan or preview: session state, secure
 * input, permissions and staleness. Actions and scans are cancelled separately. beginAction gives
 * out a generation number that a newer action or cancelPendingActions makes stale, while a running
 * scan is superseded by cancel, by memory pressure or by a change of thumbnail sharpness. The
 * tests alter the shared session or desktop after taking a generation or starting a scan and then
 * look at the answer; a superseded scan shows itself by a completion count of 0.
 */
#include "catalog/CatalogFixture.h"
#include "catalog/LYWindowError.h"

#include <functional>

namespace {

class WindowCatalogTest : public CatalogFixture {
  protected:
    // One application with one window is enough to give the scans something to find.
    WindowCatalogTest() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        desktop()
            .launchApplication({.bundleID = "com.example.Mail", .name = "Mail"})
            .addWindow({.title = "Inbox"});
    }

    // The guard's answer as its code, 0 for none.
    int guardCode(quint64 generation) {
        const std::optional<LYError> error = catalog.actionErrorForGeneration(generation);
        return error ? error->code : 0;
    }

    LYWindowCatalog catalog;
};

TEST_F(WindowCatalogTest, SessionIsReadyOnlyOnTheConsoleUnlockedAndOurs) {
    struct Case {
        const char *name;
        std::function<void(SimSession &)> change;
        bool ready;
    };
    const std::vector<Case> cases{
        {"the user's own unlocked session", [](SimSession &) {}, true},
        {"no dictionary", [](SimSession &s) { s.setReadable(false); }, false},
        {"another user on the console", [](SimSession &s) { s.switchToOtherUser(); }, false},
        {"screen locked", [](SimSession &s) { s.lockScreen(); }, false},
        {"login not done", [](SimSession &s) { s.setLoginDone(false); }, false},
        {"another user's session", [](SimSession &s) { s.setUserID(502); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case keeps the changes from adding up; the fixture's own session
        // plays no part here.
        SimSession fresh;
        c.change(fresh);
        EXPECT_EQ(LYActionSessionReady(fresh.currentDictionary()), c.ready);
    }
    // Without the login-done and user keys, on the console and unlocked passes.
    EXPECT_TRUE(LYActionSessionReady(QVariantMap{{"kCGSSessionOnConsoleKey", true}}));
    // The value has to be a real Boolean: the integer 1 is refused although it would convert to
    // true.
    EXPECT_FALSE(LYActionSessionReady(QVariantMap{{"kCGSSessionOnConsoleKey", 1}}));
}

TEST_F(WindowCatalogTest, ActionGuardRefusesStaleActionsAndUnusableSessions) {
    struct Case {
        const char *name;
        std::function<void()> change;
        int code;
    };
    const std::vector<Case> cases{
        {"ready", [] {}, 0},
        {"screen locked", [this] { session.lockScreen(); }, LYWindowErrorSessionUnusable},
        {"another user", [this] { session.setUserID(502); }, LYWindowErrorSessionUnusable},
        {"trust withdrawn", [this] { desktop().setAccessibilityTrusted(false); },
         LYWindowErrorSessionUnusable},
        {"secure input", [this] { session.setSecureInput(true); }, LYWindowErrorSessionUnusable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken while everything is still in order, so a refusal shows that the guard reads the
        // state when it is asked and not when the action began.
        const quint64 generation = catalog.beginAction(false);
        c.change();
        EXPECT_EQ(guardCode(generation), c.code);
        // A newer action, or cancelling, makes this one stale before anything else.
        catalog.cancelPendingActions();
        EXPECT_EQ(guardCode(generation), LYWindowErrorSuperseded);
        // Restored only after the second check, so that the unusable state is still there when
        // staleness has to win over it.
        session.unlockScreen();
        session.setUserID(SimSession::DefaultUserID);
        session.setSecureInput(false);
        desktop().setAccessibilityTrusted(true);
    }
    // Starting an action makes its number the current one, so the number just below it is already
    // stale.
    EXPECT_EQ(catalog.actionErrorForGeneration(catalog.beginAction(false) - 1)->description,
              "窗口操作已被新的选择或取消请求替代。");
}

TEST_F(WindowCatalogTest, UnderSecureInputOnlyTheNewestRegisteredActivationPasses) {
    session.setSecureInput(true);
    const quint64 registered = catalog.beginAction(true);
    EXPECT_EQ(guardCode(registered), 0);
    // An ordinary action overtakes the registered one without inheriting its mark. The new one is
    // therefore refused because of secure input, the old one because it is stale.
    const quint64 ordinary = catalog.beginAction(false);
    EXPECT_EQ(guardCode(ordinary), LYWindowErrorSessionUnusable);
    EXPECT_EQ(guardCode(registered), LYWindowErrorSuperseded);
    const quint64 newest = catalog.beginAction(true);
    EXPECT_EQ(guardCode(newest), 0);
    session.lockScreen(); // a registered hot key never passes a locked screen
    EXPECT_EQ(catalog.actionErrorForGeneration(newest)->description,
              "会话已锁定、处于安全输入或窗口权限不可用，已停止窗口操作。");
}

TEST_F(WindowCatalogTest, ThumbnailWorkUnderSecureInputNeedsARegisteredSession) {
    EXPECT_TRUE(catalog.runtimeContextAllowsWork());
    session.setSecureInput(true);
    EXPECT_FALSE(catalog.runtimeContextAllowsWork());
    // Unlike the mark on an action, this flag stays until it is cleared, so whoever opens such a
    // session also has to end it.
    catalog.setRegisteredPreviewSession(true);
    EXPECT_TRUE(catalog.runtimeContextAllowsWork());
    catalog.setRegisteredPreviewSession(false);
    EXPECT_FALSE(catalog.runtimeContextAllowsWork());
}

TEST_F(WindowCatalogTest, CancelStopsScansButNotActionsAndTheOtherWayRound) {
    const quint64 action = catalog.beginAction(false);
    const auto cancelled = start(catalog, true);
    // Stops the scan but leaves the generation alone, so the action begun before it is still valid
    // afterwards.
    catalog.cancel();
    finish();
    EXPECT_EQ(cancelled->completions, 0);
    EXPECT_EQ(guardCode(action), 0);

    const auto kept = start(catalog, true);
    // The reverse: the scan runs on and reports, while the action from the top of the test becomes
    // stale.
    catalog.cancelPendingActions();
    finish();
    EXPECT_EQ(kept->completions, 1);
    EXPECT_EQ(guardCode(action), LYWindowErrorSuperseded);
}

TEST_F(WindowCatalogTest, PurgesSupersedeRunningScans) {
    struct Case {
        const char *name;
        std::function<void()> event;
        int completions;
    };
    // Warning and critical pressure both supersede the scan, a return to normal does not. The
    // sharpness setter matters only when the value changes: setting the present value again leaves
    // the scan running.
    const std::vector<Case> cases{
        {"memory pressure, warning", [this] { desktop().sendMemoryPressure(LYMemoryPressureLevel::Warning); },
         0},
        {"memory pressure, critical",
         [this] { desktop().sendMemoryPressure(LYMemoryPressureLevel::Critical); }, 0},
        {"memory pressure back to normal",
         [this] { desktop().sendMemoryPressure(LYMemoryPressureLevel::Normal); }, 1},
        {"sharp thumbnails switched on",
         [this] { catalog.setUsesSharpThumbnails(!catalog.usesSharpThumbnails()); }, 0},
        {"sharp thumbnails set to what they are",
         [this] { catalog.setUsesSharpThumbnails(catalog.usesSharpThumbnails()); }, 1},
    };
    // The catalog is shared by the cases, and the switched sharpness stays switched. The last case
    // reads the present value instead of assuming one, so it does not depend on that.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto scan = start(catalog, true);
        c.event();
        dispatch().runUntilIdle(); // the notices arrive before the queue runs
        finish();
        EXPECT_EQ(scan->completions, c.completions);
    }
}

TEST_F(WindowCatalogTest, CallsFromAQueueComeBackToMain) {
    // A cancel made on a queue takes effect on main, after the answer already queued there.
    const auto scan = start(catalog, true);
    // Finishes the scan's work on its queue, so its answer is already waiting on main when the
    // cancel lines up behind it.
    dispatch().drain(QueueLabel);
    LYSerialQueue other("local.lanye.test-caller");
    other.async([this] { catalog.cancel(); });
    dispatch().drain("local.lanye.test-caller");
    dispatch().runUntilIdle();
    EXPECT_EQ(scan->completions, 1);

    // This time the scan's queue is not drained first. The cancel reaches main before there is an
    // answer, and nothing is delivered.
    const auto second = start(catalog, true);
    other.async([this] { catalog.cancel(); });
    dispatch().drain("local.lanye.test-caller");
    dispatch().runUntilIdle();
    finish();
    EXPECT_EQ(second->completions, 0);
}

TEST_F(WindowCatalogTest, PreviewNeedsAWindowNumberAndPermissionIsOnlyRead) {
    LYWindowItem item;
    item.captureAllowed = true;
    EXPECT_FALSE(catalog.canPreviewItem(item));
    // The number and the capture permission are needed together; the checks around this line leave
    // out one of them at a time.
    item.windowID = 117;
    EXPECT_TRUE(catalog.canPreviewItem(item));
    item.captureAllowed = false;
    EXPECT_FALSE(catalog.canPreviewItem(item));

    EXPECT_TRUE(catalog.previewPermissionGranted());
    // The permission is read anew with each call, so its withdrawal shows at once in the same
    // catalog.
    desktop().setScreenRecordingPermitted(false);
    EXPECT_FALSE(catalog.previewPermissionGranted());
}

} // namespace
