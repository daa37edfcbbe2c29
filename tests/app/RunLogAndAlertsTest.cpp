/*
 * Covers what the shell tells the user: log lines with their times, the permission status and the
 * alerts. The log tests pin locale and time zone, since the line format must not depend on the
 * first but does follow the second. The alert tests run against the simulated desktop, so closing
 * overlays, coming to the front and opening the settings pane can be read back afterwards.
 */
#include "app/FakeFeature.h"
#include "app/QYOverlayCoordinator.h"
#include "app/QYPermissionStatus.h"
#include "app/QYRunLog.h"
#include "app/QYShellAlerts.h"
#include "app/ShellTestFixture.h"
#include "support/LYPinnedLocale.h"

#include <gtest/gtest.h>

namespace {

class RunLogTest : public LYTestFixture {};

// The interface is Chinese, so its times are too, whatever the process
// locale: C.UTF-8 (ICU's en_US_POSIX), common on Linux, wrote "10:13:20 PM".
TEST_F(RunLogTest, LineIsTheChineseMediumTimeTwoBlanksAndTheText) {
    QYRunLog log;
    QStringList notices;
    // The listener gets the bare text; the time belongs to the stored line only.
    log.onAppend = [&](const QString &text) { notices.append(text); };

    // 2023-11-14 22:13:20 UTC.
    for (const char *locale : {"en_US_POSIX", "en_US", "de_DE", "zh_CN"}) {
        LYPinnedLocale pinned(locale, "UTC");
        log.log(QStringLiteral("窗口切换：窗口切换已取消"));
        EXPECT_EQ(log.lines().last(), "22:13:20  窗口切换：窗口切换已取消") << locale;
    }
    EXPECT_EQ(notices.size(), 4);
    EXPECT_EQ(notices.last(), "窗口切换：窗口切换已取消");

    // Shanghai is 8 hours ahead of UTC, so 22:13:20 becomes 06:13:20 on the next day.
    LYPinnedLocale shanghai("en_US_POSIX", "Asia/Shanghai");
    EXPECT_EQ(QYRunLog::timeText(LYWallTime()), QStringLiteral("06:13:20")) << "in the process's time zone";
}

TEST_F(RunLogTest, KeepsTheNewest500Lines) {
    QYRunLog log;
    for (int i = 1; i <= 501; ++i)
        log.log(QString::number(i));

    ASSERT_EQ(log.lines().size(), 500);
    EXPECT_TRUE(log.lines().first().endsWith("  2"));
    EXPECT_TRUE(log.lines().last().endsWith("  501"));
    EXPECT_EQ(log.text().count('\n'), 499);
    EXPECT_FALSE(log.text().endsWith('\n'));
}

struct PermissionRow {
    bool trusted;
    bool legacyRunning;
    QYPermissionStatus expected;
};

TEST(PermissionStatusTest, TextColourAndSymbolFollowTrustAndTheEarlierProduct) {
    // A running earlier product changes the text and sets the first flag only while trust is
    // granted; symbol and short label follow trust alone. Without trust, the earlier product makes
    // no difference.
    const PermissionRow rows[] = {
        {true, false, {"窗口控制已授权", false, "checkmark.shield.fill", "已授权", true}},
        {true, true, {"原栖影运行，自动恢复暂停", true, "checkmark.shield.fill", "已授权", true}},
        {false, false, {"需要授权窗口控制", true, "exclamationmark.shield", "未授权", false}},
        {false, true, {"需要授权窗口控制", true, "exclamationmark.shield", "未授权", false}},
    };
    for (const PermissionRow &row : rows)
        EXPECT_EQ(QYPermissionStatus::make(row.trusted, row.legacyRunning), row.expected)
            << row.trusted << row.legacyRunning;
}

class ShellAlertsTest : public ShellTestFixture {
  protected:
    FakeFeatures fakes_;
    // The order of these members matters: each is built from the one above, and the alerts'
    // callback reaches the overlays through this fixture.
    QYFeatureSet features_ = fakes_.set();
    QYOverlayCoordinator overlay_{features_};
    QYShellAlerts shellAlerts_{[this] { overlay_.cancelSwitchingOverlays(); }};
};

TEST_F(ShellAlertsTest, AlertsCloseTheOverlaysAndBringTheApplicationForward) {
    SimApplication &other = desktop().launchApplication({"com.example.editor", "Editor"});
    // Another application has to be in front first, or finding our own there later would prove
    // nothing.
    other.activate();

    shellAlerts_.message("标题");

    EXPECT_EQ(fakes_.journal, (QStringList{"DP.cancel", "WS.cancel", "AS.dismissOverlay"}));
    EXPECT_EQ(desktop().frontmostPID(), desktop().ownApplication().pid());
    ASSERT_EQ(alerts().shownAlerts().size(), 1);
    const LYAlert shown = alerts().shownAlerts().first();
    EXPECT_EQ(shown.message, "标题");
    EXPECT_EQ(shown.detail, "");
    EXPECT_EQ(shown.buttons, QStringList{"好"});
}

TEST_F(ShellAlertsTest, ConfirmIsYesOnlyForContinue) {
    // Answers are button positions: 0 is 继续 and 1 is 取消.
    alerts().answerNextAlert(0);
    EXPECT_TRUE(shellAlerts_.confirm("问", "细节"));
    alerts().answerNextAlert(1);
    EXPECT_FALSE(shellAlerts_.confirm("问", "细节"));
    EXPECT_EQ(alerts().shownAlerts().first().buttons, (QStringList{"继续", "取消"}));
}

TEST_F(ShellAlertsTest, MissingPermissionIsExplainedThenThePaneOpens) {
    EXPECT_TRUE(shellAlerts_.ensurePermission());
    EXPECT_TRUE(alerts().shownAlerts().isEmpty());

    desktop().setAccessibilityTrusted(false);
    EXPECT_FALSE(shellAlerts_.ensurePermission());

    ASSERT_EQ(alerts().shownAlerts().size(), 1);
    EXPECT_EQ(alerts().shownAlerts().first().message, "开启辅助功能权限");
    EXPECT_TRUE(alerts().shownAlerts().first().detail.contains("\n若列表里没有它"));
    EXPECT_EQ(workspace().openedURLs(),
              QStringList{"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"});
    // Our own alert does the explaining, so the system's trust prompt is not raised as well.
    EXPECT_EQ(desktop().trustPromptCount(), 0);
}

TEST_F(ShellAlertsTest, PermissionReadSeesTheEarlierProduct) {
    EXPECT_EQ(QYPermissionStatus::read(LYPlatform().accessibility(), LYPlatform().workspace()).text,
              "窗口控制已授权");
    desktop().launchApplication({"local.qiying.mac", "栖影"});
    EXPECT_EQ(QYPermissionStatus::read(LYPlatform().accessibility(), LYPlatform().workspace()).text,
              "原栖影运行，自动恢复暂停");
}

} // namespace
