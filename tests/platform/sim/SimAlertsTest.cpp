/*
 * Checks that scripted answers reach the alerts and panels that ask for them, and that each one
 * shown is recorded.
 */
#include "platform/sim/SimAlerts.h"

#include <gtest/gtest.h>

namespace {

TEST(SimAlertsTest, AnswersComeFromTheQueueAndEveryAlertIsRecorded) {
    SimAlerts alerts;
    alerts.answerNextAlert(0);
    EXPECT_TRUE(alerts.confirm("恢复全部窗口？", "detail", "继续", "取消"));
    // Nothing scripted: the cancelling (last) button.
    EXPECT_FALSE(alerts.confirm("再次恢复？", "", "继续", "取消"));
    EXPECT_TRUE(alerts.runOpenPanel({.message = "选择应用"}).isEmpty());
    alerts.answerNextSavePanel("/tmp/out.json");
    EXPECT_EQ(alerts.runSavePanel({}), "/tmp/out.json");

    // Two alerts, an open panel and a save panel make four records; shownAlerts() keeps just the
    // two alerts.
    ASSERT_EQ(alerts.shown().size(), 4);
    const QList<LYAlert> shown = alerts.shownAlerts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].message, "恢复全部窗口？");
    EXPECT_EQ(shown[0].buttons, (QStringList{"继续", "取消"}));
}

} // namespace
