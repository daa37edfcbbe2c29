/*
 * Follows outside requests from a URL or a script command to the action they cause. The URL tests
 * cover parsing and the confirmation text alone; the fixture tests run a real handler whose
 * actions append words to done_, so order and row numbers can be compared. Script commands reach
 * the same handler through the notification centre, which needs a turn of the dispatch queue.
 */
#include "app/QYExternalCommandHandler.h"
#include "app/QYRunLog.h"
#include "app/QYScriptCommands.h"
#include "app/QYShellAlerts.h"
#include "app/QYShellState.h"
#include "app/ShellTestFixture.h"
#include "base/LYNotificationCenter.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// An empty command means that the URL must be rejected.
struct UrlRow {
    const char *url;
    std::optional<QYExternalCommand> command;
};

// Scheme and host ignore case, and path and unrelated query items are dropped. The parameter
// "name" is case-sensitive and its last occurrence wins, even one without a value: "name=甲&name"
// gives an empty name, not 甲. A URL with no host means show.
TEST(ExternalCommandURLTest, SchemeHostAndLastNameDecide) {
    const UrlRow rows[] = {
        {"lanye://restoreall", QYExternalCommand{"restoreAll", ""}},
        {"lanye://RestoreAll", QYExternalCommand{"restoreAll", ""}},
        {"LANYE://restoreall", QYExternalCommand{"restoreAll", ""}},
        {"lanye://storeall/any/path?x=1", QYExternalCommand{"storeAll", ""}},
        {"lanye://show", QYExternalCommand{"show", ""}},
        {"lanye:", QYExternalCommand{"show", ""}},
        {"lanye://activate?name=%E5%8A%9E%E5%85%AC%E5%AE%A4", QYExternalCommand{"activate", "办公室"}},
        {"lanye://activate?name=甲&name=乙", QYExternalCommand{"activate", "乙"}},
        {"lanye://activate?name=甲&name", QYExternalCommand{"activate", ""}},
        {"lanye://activate?Name=甲", QYExternalCommand{"activate", ""}},
        {"lanye://quit", std::nullopt},
        {"https://restoreall", std::nullopt},
    };
    for (const UrlRow &row : rows)
        EXPECT_EQ(QYExternalCommand::fromURL(QString::fromUtf8(row.url)), row.command) << row.url;
}

TEST(ExternalCommandURLTest, ConfirmationShowsACleanShortName) {
    EXPECT_EQ((QYExternalCommand{"activate", "乙"}).confirmationDetail(),
              "请求操作：恢复显示器排列 · 乙。确认后仍会检查系统权限；结果请查看运行记录。");
    EXPECT_EQ((QYExternalCommand{"restoreAll", ""}).confirmationDetail(),
              "请求操作：恢复全部窗口。确认后仍会检查系统权限；结果请查看运行记录。");
    // Line breaks and a right-to-left override cannot rewrite the dialog:
    // they show as what they are.
    const QString crafted = QString::fromUtf8("办公室\n\n已安全\u202E%1");
    EXPECT_EQ((QYExternalCommand{"activate", crafted}).confirmationDetail(),
              "请求操作：恢复显示器排列 · "
              "办公室\\n\\n已安全\\u202E%1。确认后仍会检查系统权限；结果请查看运行记录。");
    // A name of 500 characters is cut to 64 plus an ellipsis. The second check proves that no 65th
    // character slips through.
    const QString detail = QYExternalCommand{"activate", QString(500, 'x')}.confirmationDetail();
    EXPECT_TRUE(detail.contains(QString(64, 'x') + "…。")) << detail.toStdString();
    EXPECT_FALSE(detail.contains(QString(65, 'x')));
}

class ExternalCommandHandlerTest : public ShellTestFixture {
  protected:
    ExternalCommandHandlerTest() {
        auto profile = [](const char *name) { return QJsonObject{{"name", QString::fromUtf8(name)}}; };
        // Rows count from 0. Rows 1 and 2 differ only in the spaces around the name, and rows 3
        // and 4 are equal, to provoke an ambiguous name.
        profiles_ = {profile("家"), profile("办公室"), profile(" 办公室 "), profile("双"), profile("双")};
        // Stands in for the application's own observer, so that a posted script command arrives at
        // the handler under test.
        LYNotificationCenter::defaultCenter().addObserver(
            QYExternalCommandNotification, nullptr, [this](const LYNotification &n) {
                handler_.handle(QYExternalCommand::fromUserInfo(n.userInfo));
            });
    }

    QStringList messages() {
        QStringList shown;
        for (const LYAlert &alert : desktop().alerts().shownAlerts())
            shown.append(alert.message + " / " + alert.detail);
        return shown;
    }

    QYShellState state_;
    QYRunLog log_;
    QYShellAlerts shellAlerts_{nullptr};
    QStringList done_;
    QJsonArray profiles_;
    // Declared last because it is built with references to the members above, and its actions use
    // done_ and profiles_. The last action spells out its reference return type; a deduced one
    // would be a copy, and the returned reference would dangle.
    QYExternalCommandHandler handler_{
        state_, log_, shellAlerts_,
        QYExternalCommandHandler::Actions{
            [this] { done_.append("showMain"); }, [this] { done_.append("restoreAll"); },
            [this] { done_.append("storeAll"); }, [this] { done_.append("showMenu"); },
            [this](int row) { done_.append(QString("activate(%1)").arg(row)); },
            [this]() -> const QJsonArray & { return profiles_; }}};
};

TEST_F(ExternalCommandHandlerTest, ChangingRequestsAreConfirmedFirst) {
    // Button 0 is "继续". Each queued answer serves one alert, so one is queued before each request
    // that should go ahead.
    alerts().answerNextAlert(0);
    handler_.handleURL("LANYE://restoreall");
    handler_.handleURL("lanye://storeall"); // declined: the last button
    alerts().answerNextAlert(0);
    handler_.handleURL("lanye://activate?name=%20办公室%20");

    // The padded name selects row 2, not row 1, so the spaces take part in the comparison. The
    // declined storeall leaves no trace here or in the log.
    EXPECT_EQ(done_, (QStringList{"restoreAll", "activate(2)"}));
    ASSERT_EQ(alerts().shownAlerts().size(), 3);
    EXPECT_EQ(alerts().shownAlerts().first().message, "执行外部布局请求？");
    EXPECT_EQ(alerts().shownAlerts().first().buttons, (QStringList{"继续", "取消"}));
    EXPECT_TRUE(log_.lines().isEmpty());
}

TEST_F(ExternalCommandHandlerTest, ShowNeedsNoConfirmationAndUnknownHostsDoNothing) {
    handler_.handleURL("lanye://show");
    handler_.handleURL("lanye:");
    handler_.handleURL("lanye://quit");
    // Goes past URL parsing, so the handler itself has to ignore an unknown action.
    handler_.handle({"quit", std::nullopt});
    EXPECT_EQ(done_, (QStringList{"showMain", "showMain"}));
    EXPECT_TRUE(alerts().shownAlerts().isEmpty());
}

TEST_F(ExternalCommandHandlerTest, ActivationFailuresAreShown) {
    // A name held by two profiles, a name held by none, and no name at all. Each is confirmed
    // first, so that the failure comes from the lookup.
    for (const char *url : {"lanye://activate?name=双", "lanye://activate?name=无", "lanye://activate"}) {
        alerts().answerNextAlert(0);
        handler_.handleURL(QString::fromUtf8(url));
    }
    EXPECT_TRUE(done_.isEmpty());
    const QStringList shown = messages();
    // Every request shows two alerts, the confirmation and then the failure, so the failures stand
    // at the odd indices.
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown[1], "布局名称不唯一 / 请在管理界面为布局设置不同名称。");
    EXPECT_EQ(shown[3], "找不到布局 / 无");
    EXPECT_EQ(shown[4],
              "执行外部布局请求？ / 请求操作：恢复显示器排列。确认后仍会检查系统权限；结果请查看运行记录。");
    EXPECT_EQ(shown[5], "找不到布局 / 请提供布局名称。");
}

// Even show, which needs no confirmation, is turned down. Each refusal leaves one log line and no
// alert.
TEST_F(ExternalCommandHandlerTest, EverythingIsRefusedWhileBusy) {
    state_.busy = true;
    handler_.handleURL("lanye://show");
    handler_.handle({"restoreAll", std::nullopt});
    EXPECT_TRUE(done_.isEmpty());
    EXPECT_TRUE(alerts().shownAlerts().isEmpty());
    ASSERT_EQ(log_.lines().size(), 2);
    // Only the end is compared, as the log puts text of its own before the message.
    EXPECT_TRUE(log_.lines().last().endsWith("  外部命令未执行：已有操作正在进行。"));
}

TEST_F(ExternalCommandHandlerTest, ScriptCommandsReplyAtOnceAndPostOnTheNextTurn) {
    // The commands run back to back without a turn in between, so their replies cannot depend on
    // the outcome of the work.
    const QYScriptResult restore = QYRestoreWindowsCommand::performDefaultImplementation();
    const QYScriptResult blank =
        QYActivateConfigurationCommand::performDefaultImplementation(QString(" \n\t"));
    const QYScriptResult notText = QYActivateConfigurationCommand::performDefaultImplementation(42);
    const QYScriptResult padded =
        QYActivateConfigurationCommand::performDefaultImplementation(QString(" 办公室 "));

    EXPECT_EQ(restore.result, QYExternalCommandReply);
    EXPECT_EQ(padded.result, QYExternalCommandReply);
    // A name of white space and a value that is not text are refused in the reply itself, with an
    // error in place of a result.
    for (const QYScriptResult &refused : {blank, notText}) {
        EXPECT_EQ(refused.result, std::nullopt);
        EXPECT_EQ(refused.errorNumber, -1700);
        EXPECT_EQ(refused.errorText, "请提供要激活的布局名称。");
    }
    EXPECT_TRUE(alerts().shownAlerts().isEmpty()); // nothing before the next turn

    // Two answers for the two accepted commands. The refused ones post nothing, or done_ would not
    // match and further alerts would appear.
    alerts().answerNextAlert(0);
    alerts().answerNextAlert(0);
    dispatch().runUntilIdle();
    // The script's name keeps its spaces on the way through the notification, hence row 2 again.
    EXPECT_EQ(done_, (QStringList{"restoreAll", "activate(2)"}));
}

// These are carried out directly, without confirmation. "show" does nothing here although it is a
// valid URL command, and the empty word is ignored as well.
TEST_F(ExternalCommandHandlerTest, SharedActionsAndUnknownOnes) {
    for (const char *action : {"restoreAll", "storeAll", "menu", "show", ""})
        handler_.performAction(action);
    EXPECT_EQ(done_, (QStringList{"restoreAll", "storeAll", "showMenu"}));
}

} // namespace
