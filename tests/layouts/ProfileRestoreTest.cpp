/*
 * Restores windows of simulated applications through the engine and checks both the report and
 * where the windows ended up. Each test builds a profile together with the applications it
 * describes, all starting at one frame and aimed at another, so counting windows at the target
 * shows what was moved. The later tests take away the accessibility permission or the user
 * session, before the restore or in the middle of it, by way of an observer on the window calls.
 */
#include "DesktopFixture.h"

#include "base/QYIsolatedName.h"
#include "platform/Accessibility.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString interruptionText =
    QStringLiteral("恢复过程中会话锁定或不可用，已停止剩余窗口操作。解锁后按现有自动恢复设置补检。");

// Built for a whole application: it has no title or pattern, so each standard window of that
// application gets the same frame.
QJsonObject applicationRule(const QString &bundleID, const QRectF &frame) {
    return QJsonObject{{"id", bundleID + ".rule"}, {"bundleID", bundleID}, {"matchScope", "application"},
                       {"x", frame.x()},           {"y", frame.y()},       {"width", frame.width()},
                       {"height", frame.height()}};
}

const QRectF awayFrame(3000, 2000, 400, 300);
const QRectF homeFrame(100, 80, 900, 700);

class ProfileRestore : public DesktopFixture {
  protected:
    ProfileRestore() { plugTwoDisplays(); }

    // A pid of 0 means every application. The call goes through onOperations, where the engine's
    // window work runs, and the report is handed back to the test.
    RestoreReport restore(const QJsonObject &profile, qint32 pid = 0, const QString &reason = "manual") {
        return onOperations([&] { return engine().restoreProfile(profile, pid, reason); });
    }

    // One application per bundle id with one window each, awayFrame from homeFrame,
    // and a profile with one rule per application putting them homeFrame.
    QJsonObject profileFor(const QStringList &bundleIDs) {
        QJsonArray rules;
        for (const QString &bundleID : bundleIDs) {
            // The last part of the bundle id names both: "com.example.a" gives an application "A"
            // with a window "a". The pointers are kept in rule order, so windows.at(1) belongs to
            // the second rule.
            windows << &launch(bundleID, bundleID.section('.', -1).toUpper())
                            .addWindow({.title = bundleID.section('.', -1), .frame = awayFrame});
            rules.append(applicationRule(bundleID, homeFrame));
        }
        return QJsonObject{{"id", "P"}, {"windows", rules}};
    }

    int windowsAtHome() const {
        // Frames must match exactly; a window that moved but kept a wrong size is not counted.
        return int(std::count_if(windows.begin(), windows.end(),
                                 [](SimWindow *w) { return w->frame() == homeFrame; }));
    }

    // Five applications and a full-screen window; lose() runs once the second
    // window has settled at home.
    RestoreReport interruptAfterSecondWindow(const std::function<void()> &lose) {
        const QJsonObject profile =
            profileFor({"com.example.a", "com.example.b", "com.example.c", "com.example.d", "com.example.e"});
        // This window belongs to the fifth application and is left out of the windows list. It is
        // to be counted as skipped, even when the restore stops early.
        desktop().application(windows.at(4)->pid())->addWindow({.frame = awayFrame}).setFullScreen(true);
        SimWindow *second = windows.at(1);
        desktop().setWindowCallObserver([&](SimWindow &window, const QString &attribute, bool write) {
            // A read of the position while the frame is already right is the engine confirming its
            // work, so the second window counts as restored before the loss takes effect. lose()
            // may run more than once, as it is called at each such read.
            if (&window == second && !write && attribute == "AXPosition" && window.frame() == homeFrame)
                lose();
        });
        return restore(profile);
    }

    QList<SimWindow *> windows;
};

} // namespace

TEST_F(ProfileRestore, RestoresEveryStandardWindowOfEachApplication) {
    // Two rules for three windows: the first application gets a second window, and its one rule
    // has to move both.
    QJsonObject profile = profileFor({"com.example.a", "com.example.b"});
    windows << &desktop()
                    .application(windows.first()->pid())
                    ->addWindow({.title = "a second", .frame = awayFrame});

    const RestoreReport report = restore(profile, 0, "display");
    EXPECT_EQ(report.restored, 3);
    EXPECT_EQ(windowsAtHome(), 3);
    EXPECT_EQ(report.object(), (QJsonObject{{"restored", 3},
                                            {"failed", 0},
                                            {"unmatched", 0},
                                            {"skipped", 0},
                                            {"interrupted", false},
                                            {"errors", QJsonArray()},
                                            {"reason", "display"}}));
}

TEST_F(ProfileRestore, CountsWhatItDidNotMove) {
    QJsonObject profile = profileFor({"com.example.a", "com.example.b", "com.example.c"});
    SimApplication &a = *desktop().application(windows.at(0)->pid());
    a.addWindow({.title = "full", .frame = awayFrame}).setFullScreen(true);
    a.addWindow({.title = "dialog", .frame = awayFrame, .subrole = "AXDialog"});
    launch("com.example.unknown", "Unknown").addWindow({.title = "no rule", .frame = awayFrame});
    // The excluded application has a matching rule, so without this setting its window would be
    // moved and counted as restored.
    engine().settings().insert("excludedApplications", QJsonArray{"com.example.c"});

    const RestoreReport report = restore(profile);
    EXPECT_EQ(report.restored, 2);
    EXPECT_EQ(report.unmatched, 1);
    EXPECT_EQ(report.skipped, 2) << "full screen and dialog; the excluded application is not counted";
    EXPECT_EQ(windows.at(2)->frame(), awayFrame) << "excluded";
    // Having the old frame is not enough; no size may have been written and then put back.
    EXPECT_EQ(windows.at(2)->writeCount("AXSize"), 0);

    // Without rules the two windows restored before and the one of the unknown application are
    // unmatched, which makes 3. The full-screen window, the dialog and the excluded one stay out
    // of that number.
    profile.remove("windows");
    const RestoreReport noRules = restore(profile);
    EXPECT_EQ(noRules.unmatched, 3);
    EXPECT_EQ(noRules.restored, 0);
}

TEST_F(ProfileRestore, AFailedWindowIsDescribedAndTheOthersStillMove) {
    const QJsonObject profile = profileFor({"com.example.a", "com.example.b"});
    // The title looks like a placeholder of QString::arg; it must reach the message unchanged and
    // not be filled in with another value.
    windows.at(0)->setTitle("Draft %2");
    // The minimum is larger than the 900×700 target, so the window accepts the calls, with both
    // error codes 0, but stays at 1200×800. Only comparing the frame afterwards reveals the
    // failure.
    windows.at(0)->setMinimumSize(QSizeF(1200, 800));

    const RestoreReport report = restore(profile);
    EXPECT_EQ(report.restored, 1);
    EXPECT_EQ(report.failed, 1);
    EXPECT_EQ(windows.at(1)->frame(), homeFrame);
    EXPECT_EQ(report.errors,
              QStringList{
                  QYIsolatedName("A") + " · " + QYIsolatedName("Draft %2") +
                  "：系统未确认目标位置或尺寸（大小错误 0，位置错误 0；实际 100,80 / 1200×800；目标 100,80 / "
                  "900×700）"});
}

TEST_F(ProfileRestore, OneApplicationByItsPid) {
    const QJsonObject profile = profileFor({"com.example.a", "com.example.b"});
    const RestoreReport report = restore(profile, windows.at(1)->pid(), "app");
    EXPECT_EQ(report.restored, 1);
    EXPECT_EQ(windows.at(0)->frame(), awayFrame);
    EXPECT_EQ(windows.at(1)->frame(), homeFrame);

    // A pid that no application has is no error: the report is empty, complete and not
    // interrupted.
    const RestoreReport none = restore(profile, 999999, "app");
    EXPECT_EQ(none.object(), (QJsonObject{{"restored", 0},
                                          {"failed", 0},
                                          {"unmatched", 0},
                                          {"skipped", 0},
                                          {"interrupted", false},
                                          {"errors", QJsonArray()},
                                          {"reason", "app"}}));
}

TEST_F(ProfileRestore, WithoutPermissionNothingIsReadOrMoved) {
    const QJsonObject profile = profileFor({"com.example.a"});
    desktop().setAccessibilityTrusted(false);
    const RestoreReport report = restore(profile, 0, QString());
    // The report has no "interrupted" entry at all here, unlike a restore that ran, where it is
    // false.
    EXPECT_EQ(report.object(), (QJsonObject{{"restored", 0},
                                            {"failed", 0},
                                            {"unmatched", 0},
                                            {"skipped", 0},
                                            {"errors", QJsonArray{"辅助功能尚未授权，未移动任何窗口。"}},
                                            {"reason", ""}}));
    EXPECT_EQ(windows.at(0)->writeCount("AXSize"), 0);
}

TEST_F(ProfileRestore, AnUnusableSessionStopsBeforeAnythingIsRead) {
    const QJsonObject profile = profileFor({"com.example.a"});
    struct Case {
        const char *name;
        std::function<void()> arrange;
    } const cases[] = {
        {"locked", [&] { session.lockScreen(); }},
        {"another user at the console", [&] { session.switchToOtherUser(); }},
        {"login not done", [&] { session.setLoginDone(false); }},
        {"another user's session", [&] { session.setUserID(SimSession::DefaultUserID + 1); }},
        {"unreadable", [&] { session.setReadable(false); }},
    };
    int reads = 0;
    desktop().setWindowCallObserver([&](SimWindow &, const QString &, bool) { ++reads; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a usable session, confirmed by the assertion below, so the refusal
        // that follows can come only from what this case arranged.
        session = SimSession();
        ASSERT_TRUE(onOperations([] { return QYEngine::restoreSessionAvailable(); }));
        c.arrange();
        EXPECT_FALSE(onOperations([] { return QYEngine::restoreSessionAvailable(); }));
        const RestoreReport report = restore(profile);
        EXPECT_EQ(report.interrupted, true);
        EXPECT_EQ(report.errors, QStringList{"会话锁定或暂不可用，未读取或移动窗口。"});
        EXPECT_EQ(report.restored + report.unmatched + report.skipped, 0);
    }
    // The observer counts reads and writes alike, so over all five cases no window was touched.
    EXPECT_EQ(reads, 0);
}

TEST_F(ProfileRestore, LosingTheSessionAfterTheSecondWindowStopsTheRest) {
    const RestoreReport report = interruptAfterSecondWindow([&] { session.lockScreen(); });
    EXPECT_EQ(report.restored, 2);
    // The window in progress when the session went away was finished and is not a failure.
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(report.skipped, 3 + 1) << "the windows left, and the one never captured";
    EXPECT_EQ(report.interrupted, true);
    EXPECT_EQ(report.errors, QStringList{interruptionText});
    EXPECT_EQ(windowsAtHome(), 2);
}

// Reported with the permission's text, not the screen lock's, and not marked
// interrupted: the shell must not keep it pending for the session's return.
TEST_F(ProfileRestore, LosingPermissionAfterTheSecondWindowStopsTheRestAndSaysSo) {
    const RestoreReport report =
        interruptAfterSecondWindow([&] { desktop().setAccessibilityTrusted(false); });
    EXPECT_EQ(report.restored, 2);
    EXPECT_EQ(report.skipped, 3 + 1);
    // Left unset, not false: the restore did not complete, but waiting for the session would not
    // bring the permission back.
    EXPECT_EQ(report.interrupted, std::nullopt);
    EXPECT_EQ(report.errors, QStringList{"辅助功能尚未授权，未移动任何窗口。"});
    EXPECT_EQ(windowsAtHome(), 2);
}
