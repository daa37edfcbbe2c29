#include "platform/host/HostTestEnvironment.h"
#include "platform/host/LYHostInstanceChannel.h"
#include "scenarios/DelegateScenarioFixture.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The URL road with the real instance channel and real second launches of
// the program: a confirmation stays open while its sender ends and later
// requests arrive, and is answered only then.
class UrlRoadScenarioTest : public DelegateScenarioFixture {
  protected:
    UrlRoadScenarioTest() {
        LYPlatformServices services = LYPlatform().services;
        services.instanceChannel = &hostChannel;
        LYInstallPlatform(services);
    }
    ~UrlRoadScenarioTest() override { delegate.applicationWillTerminate(); }

    // A second launch carrying url; it hands the URL over and ends.
    static void send(const QString &url) {
        QProcess sender;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(name);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        sender.setProcessEnvironment(environment);
        sender.start(LYProgramPath(), {url});
        ASSERT_TRUE(sender.waitForFinished(60'000));
        EXPECT_EQ(sender.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sender.exitCode(), 0) << sender.readAllStandardError().toStdString();
    }
    // Serves the socket and the main queue until done().
    bool serveUntil(const std::function<bool()> &done) {
        return processEventsUntil([&] {
            dispatch().runUntilIdle();
            return done();
        });
    }
    QStringList confirmations() {
        QStringList details;
        for (const LYAlert &alert : alerts().shownAlerts())
            details << alert.detail;
        return details;
    }

    LYHostInstanceChannel hostChannel;
    QYAppDelegate delegate;
};

TEST_F(UrlRoadScenarioTest, ConfirmationAnsweredAfterItsSenderEndedThenTheNextOne) {
    delegate.applicationDidFinishLaunching();
    int delivered = 0;
    hostChannel.onNotification = [&, handle = hostChannel.onNotification](const QString &notice) {
        ++delivered;
        handle(notice);
    };
    alerts().onShowAlert = [&](const LYAlert &) {
        alerts().onShowAlert = nullptr;
        // Inside the confirmation's modal loop the next request arrives, and waits.
        send("lanye://storeall");
        ASSERT_TRUE(serveUntil([&] { return delivered == 2; }));
        dispatch().runUntilIdle();
        EXPECT_EQ(alerts().shownAlerts().size(), 1) << "one confirmation at a time";
    };
    alerts().answerNextAlert(1); // 取消
    alerts().answerNextAlert(1);

    send("lanye://restoreall");
    ASSERT_TRUE(serveUntil([&] { return confirmations().size() == 2; }));
    EXPECT_EQ(confirmations(),
              (QStringList{"请求操作：恢复全部窗口。确认后仍会检查系统权限；结果请查看运行记录。",
                           "请求操作：保存全部窗口。确认后仍会检查系统权限；结果请查看运行记录。"}));
    EXPECT_EQ(logged(delegate), QStringList{"统一工作空间已启动。应用切换与窗口布局在左侧切换。"})
        << "declined requests change nothing";
}

} // namespace
