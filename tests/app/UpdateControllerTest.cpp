/*
 * Checks how the update controller judges its configuration, starts the update framework and turns
 * framework events into one status line. Tests work through the simulated services that
 * UpdateFixture installs: they edit the information list or steer the simulated updater, then read
 * the controller back. What the controller finds at creation or start, such as a bad list, a start
 * failure or an earlier check date, has to be set up before that step. The shared counter changes
 * shows how often the controller's callback ran.
 */
#include "app/LYUpdateController.h"
#include "app/UpdateFixture.h"

#include <QVariant>

namespace {

// The tests compare whole strings with these texts, so a message reworded in the controller has to
// be reworded here as well.
const QString Disabled = QStringLiteral("此构建未启用在线更新。");
const QString NoFeed = QStringLiteral("更新服务尚未配置，请稍后再试。");
const QString BadFeed = QStringLiteral("更新地址配置有误，请联系开发者。");
const QString BadSignature = QStringLiteral("更新签名配置有误，请联系开发者。");
const QString NotChecked = QStringLiteral("尚未检查更新");
const QString Checking = QStringLiteral("正在检查更新…");

// One row of the configuration table. change edits a fresh, complete information list, and issue
// is the text expected back, where nullopt means that no problem is reported.
struct ConfigurationCase {
    const char *name;
    std::function<void(QVariantMap &)> change;
    std::optional<QString> issue;
    bool enabled = true;
};

void setFeed(QVariantMap &information, const QString &feed) {
    information[LYUpdateFeedURLKey] = feed;
}

} // namespace

class UpdateControllerTest : public UpdateFixture {
  protected:
    // A started controller whose changes are counted.
    std::unique_ptr<LYUpdateController> startedController() {
        auto controller = std::make_unique<LYUpdateController>(true);
        // Set before start, so that changes reported during the start are counted too. The lambda
        // captures the fixture, which outlives the controllers because the tests hold them as
        // locals.
        controller->onChange = [this] { ++changes; };
        controller->start();
        return controller;
    }

    int changes = 0;
};

TEST_F(UpdateControllerTest, ConfigurationProblemsNameTheFirstFault) {
    const QString keyKey = LYUpdatePublicKeyKey;
    const QString verifyKey = LYUpdateVerifyBeforeExtractionKey;
    const QString signedKey = LYUpdateRequireSignedFeedKey;
    // The rows also fix which answer wins: a disabled build first, then the feed address, then the
    // key and the two flags. Keys of 31, 32 and 33 bytes all become 44 characters of base64, so
    // the length of the text cannot tell a good key from a bad one. The flags must be real
    // booleans: the number 1 and the text "true" are refused.
    const std::vector<ConfigurationCase> cases = {
        {"complete", [](QVariantMap &) {}, std::nullopt},
        {"scheme in capitals", [](QVariantMap &i) { setFeed(i, "HTTPS://updates.example.com/feed.json"); },
         std::nullopt},
        {"not enabled", [](QVariantMap &) {}, Disabled, false},
        {"not enabled wins over a missing feed", [](QVariantMap &i) { i.remove(LYUpdateFeedURLKey); },
         Disabled, false},
        {"feed missing", [](QVariantMap &i) { i.remove(LYUpdateFeedURLKey); }, NoFeed},
        {"feed empty", [](QVariantMap &i) { setFeed(i, ""); }, NoFeed},
        {"feed not a text", [](QVariantMap &i) { i[LYUpdateFeedURLKey] = 443; }, NoFeed},
        {"plain http", [](QVariantMap &i) { setFeed(i, "http://updates.example.com/feed.json"); }, BadFeed},
        {"user", [](QVariantMap &i) { setFeed(i, "https://me@updates.example.com/feed.json"); }, BadFeed},
        {"user and password",
         [](QVariantMap &i) { setFeed(i, "https://me:pw@updates.example.com/feed.json"); }, BadFeed},
        {"fragment", [](QVariantMap &i) { setFeed(i, "https://updates.example.com/feed.json#latest"); },
         BadFeed},
        {"empty fragment", [](QVariantMap &i) { setFeed(i, "https://updates.example.com/feed.json#"); },
         BadFeed},
        {"no host", [](QVariantMap &i) { setFeed(i, "https:///feed.json"); }, BadFeed},
        {"not an address", [](QVariantMap &i) { setFeed(i, "updates"); }, BadFeed},
        {"bad feed wins over a bad key",
         [&](QVariantMap &i) {
             // Two faults at once, plain http and no key. The expected text is the one for the
             // feed, so the address has to be judged before the key.
             setFeed(i, "http://updates.example.com/feed.json");
             i.remove(keyKey);
         },
         BadFeed},
        {"key of 31 bytes", [&](QVariantMap &i) { i[keyKey] = keyOfLength(31); }, BadSignature},
        {"key of 33 bytes", [&](QVariantMap &i) { i[keyKey] = keyOfLength(33); }, BadSignature},
        {"key not base64", [&](QVariantMap &i) { i[keyKey] = QStringLiteral("!!not base64!!"); },
         BadSignature},
        {"key without its padding", [&](QVariantMap &i) { i[keyKey] = keyOfLength(32).chopped(1); },
         BadSignature},
        {"key missing", [&](QVariantMap &i) { i.remove(keyKey); }, BadSignature},
        {"key not a text", [&](QVariantMap &i) { i[keyKey] = QByteArray(32, 'a'); }, BadSignature},
        {"verification off", [&](QVariantMap &i) { i[verifyKey] = false; }, BadSignature},
        {"verification missing", [&](QVariantMap &i) { i.remove(verifyKey); }, BadSignature},
        {"verification as the number 1", [&](QVariantMap &i) { i[verifyKey] = 1; }, BadSignature},
        {"unsigned feed allowed", [&](QVariantMap &i) { i[signedKey] = false; }, BadSignature},
        {"signed feed as a text", [&](QVariantMap &i) { i[signedKey] = QStringLiteral("true"); },
         BadSignature},
    };
    for (const ConfigurationCase &c : cases) {
        // Each row edits its own copy, so the change made by one row cannot reach the next.
        QVariantMap information = safeInformation();
        c.change(information);
        EXPECT_EQ(LYUpdateConfigurationIssue(information, c.enabled), c.issue) << c.name;
    }
}

TEST_F(UpdateControllerTest, AnUnsafeConfigurationNeverReachesTheFramework) {
    QVariantMap information = safeInformation();
    information[LYUpdateRequireSignedFeedKey] = false;
    bundle.setInfoDictionary(information);

    LYUpdateController controller(true);
    controller.onChange = [this] { ++changes; };
    // The problem is already known after construction, before start is called.
    EXPECT_EQ(controller.statusText(), BadSignature);
    EXPECT_EQ(changes, 0) << "creating it calls no callback";

    // The second start must add nothing: no updater is created by either call, and changes ends at
    // 1, not 2.
    controller.start();
    controller.start();
    EXPECT_EQ(updates.createdCount(), 0);
    EXPECT_FALSE(controller.available());
    EXPECT_FALSE(controller.canCheckForUpdates());
    EXPECT_EQ(controller.statusText(), BadSignature);
    EXPECT_EQ(changes, 1);
}

TEST_F(UpdateControllerTest, ADisabledBuildSaysSoAndCreatesNothing) {
    // The fixture's information list is complete, so the disabled text can come only from the
    // constructor's argument.
    LYUpdateController controller(false);
    controller.start();
    EXPECT_EQ(controller.statusText(), Disabled);
    EXPECT_EQ(updates.createdCount(), 0);
}

TEST_F(UpdateControllerTest, StartsTheFrameworkOnceAndObservesIt) {
    auto controller = startedController();
    // startedController has already called start, so this is the second call, and both counts have
    // to stay at 1.
    controller->start();
    EXPECT_EQ(updates.createdCount(), 1);
    EXPECT_EQ(updates.startCount(), 1);
    EXPECT_TRUE(controller->available());
    EXPECT_TRUE(controller->observing());
    EXPECT_EQ(controller->statusText(), NotChecked);
    EXPECT_EQ(controller->feedURLString(), safeInformation().value(LYUpdateFeedURLKey).toString());
    EXPECT_TRUE(controller->feedParameters().isEmpty());

    // Taken after the start, which may have reported changes of its own. The two settings changed
    // below must then add exactly two.
    const int before = changes;
    updates.updater()->setCanCheck(false);
    EXPECT_FALSE(controller->canCheckForUpdates());
    // Changed on the framework's side, not through the controller's setter, so the controller has
    // to pick up the new value from the updater.
    updates.setAutomaticallyChecks(true);
    EXPECT_TRUE(controller->automaticallyChecksForUpdates());
    EXPECT_EQ(changes, before + 2) << "every change of the updater is reported";
}

TEST_F(UpdateControllerTest, AnEarlierCheckShowsItsDate) {
    // Set before the controller starts, so that the date is there when the status is first worked
    // out.
    updates.setLastCheckDate(1'700'000'000.0);
    auto controller = startedController();
    const QString status = controller->statusText();
    EXPECT_TRUE(status.startsWith(QStringLiteral("上次检查："))) << status.toStdString();
    // Only the prefix is fixed. The test asks that something follows it and leaves the date format
    // open.
    EXPECT_GT(status.size(), QStringLiteral("上次检查：").size());
}

TEST_F(UpdateControllerTest, AFrameworkThatCannotStartLeavesItUnavailableForGood) {
    // Has to be in place before startedController, which calls start itself.
    updates.failStart(LYError{QStringLiteral("sim"), 7, QStringLiteral("no updater here")});
    auto controller = startedController();
    EXPECT_EQ(controller->statusText(), QStringLiteral("更新服务未能启动，请重新打开岚页后再试。"));
    EXPECT_FALSE(controller->available());
    EXPECT_EQ(updates.updater(), nullptr) << "the failed updater is dropped";

    // Takes the simulated failure away, so a second attempt would now succeed. A start count that
    // stays at 1 therefore shows that no attempt was made.
    updates.failStart(std::nullopt);
    controller->start();
    EXPECT_EQ(updates.startCount(), 1) << "no retry";
    controller->checkForUpdates();
    EXPECT_EQ(controller->statusText(), QStringLiteral("更新服务未能启动，请重新打开岚页后再试。"));
}

TEST_F(UpdateControllerTest, AutomaticChecksAreOffAndFixedUntilAvailable) {
    LYUpdateController controller(true);
    // Nothing has been started yet, so the setter has no effect and the getter still answers
    // false. The same call after start reaches the framework.
    controller.setAutomaticallyChecksForUpdates(true);
    EXPECT_FALSE(controller.automaticallyChecksForUpdates());
    EXPECT_FALSE(controller.canCheckForUpdates());

    controller.start();
    controller.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(updates.automaticallyChecks());
    EXPECT_TRUE(controller.automaticallyChecksForUpdates());
}

TEST_F(UpdateControllerTest, TheGateHoldsBackScheduledAndUserChecks) {
    auto controller = startedController();
    SimUpdater &updater = *updates.updater();
    bool busy = true;
    // Captures busy by reference, so changing the variable opens or closes the gate without
    // setting canProceed again.
    controller->canProceed = [&busy] { return !busy; };

    // The two kinds of check meet the gate differently. A scheduled check is refused with an error
    // handed to the updater, and the status stays as it was. A user check gets a status text of
    // its own and does not reach the updater.
    EXPECT_FALSE(updater.runScheduledCheck());
    EXPECT_EQ(updater.lastRefusal(), (LYError{QStringLiteral("local.lanye.updates"), 1,
                                              QStringLiteral("请等待当前操作完成后再检查更新。")}));
    EXPECT_EQ(controller->statusText(), NotChecked) << "a refused check ends quietly";

    controller->checkForUpdates();
    EXPECT_EQ(controller->statusText(), QStringLiteral("请等待当前操作完成，再检查更新。"));
    EXPECT_EQ(updater.userChecks(), 0);
    EXPECT_EQ(updater.performedChecks(), 0);

    busy = false;
    controller->checkForUpdates();
    EXPECT_EQ(controller->statusText(), Checking);
    EXPECT_EQ(updater.userChecks(), 1);
    EXPECT_TRUE(updater.runScheduledCheck());
    // One user check and one scheduled check make two performed checks; the ones refused earlier
    // are not counted.
    EXPECT_EQ(updater.performedChecks(), 2);

    controller->canProceed = nullptr;
    EXPECT_TRUE(updater.runScheduledCheck()) << "no gate means always allowed";
}

TEST_F(UpdateControllerTest, AUserCheckNeedsTheUpdaterReady) {
    auto controller = startedController();
    updates.updater()->setCanCheck(false);
    // With the updater not ready the request is dropped: no status text replaces the old one, and
    // the updater sees no user check.
    controller->checkForUpdates();
    EXPECT_EQ(controller->statusText(), NotChecked);
    EXPECT_EQ(updates.updater()->userChecks(), 0);
}

TEST_F(UpdateControllerTest, FrameworkEventsBecomeOneStatusLine) {
    struct Case {
        const char *name;
        std::function<void(SimUpdater &)> events;
        QString status;
    };
    // The events of a row run while the status is Checking. A row that expects Checking therefore
    // says that the event leaves the text alone.
    const std::vector<Case> cases = {
        {"update found", [](SimUpdater &u) { u.findUpdate("2.0.1"); }, QStringLiteral("发现新版本 2.0.1")},
        {"latest version", [](SimUpdater &u) { u.findNoUpdate(LYUpdateNotFoundLatestVersion); },
         QStringLiteral("当前已是最新版本")},
        {"nothing for this machine", [](SimUpdater &u) { u.findNoUpdate(2); },
         QStringLiteral("暂无适用于此 Mac 的新版本")},
        {"installing", [](SimUpdater &u) { u.installUpdate(); },
         QStringLiteral("正在安装更新，完成后将重新打开岚页…")},
        {"network failure", [](SimUpdater &u) { u.finishCycle(2001); },
         QStringLiteral("检查或下载失败，请检查网络后重试。")},
        {"cancelled ends quietly", [](SimUpdater &u) { u.finishCycle(LYUpdateErrorCancelled); }, Checking},
        {"refused ends quietly", [](SimUpdater &u) { u.finishCycle(LYUpdateErrorCheckRefused); }, Checking},
        {"check ended", [](SimUpdater &u) { u.finishCycle(std::nullopt); }, QStringLiteral("本次检查已结束")},
        {"a found update stays after the cycle",
         [](SimUpdater &u) {
             // A cycle that ends without an error normally gives the text of the row above. After
             // a found update it must not overwrite the version shown.
             u.findUpdate("2.0.1");
             u.finishCycle(std::nullopt);
         },
         QStringLiteral("发现新版本 2.0.1")},
    };
    for (const Case &c : cases) {
        // A new controller for each row, so no status is carried over from the row before.
        auto controller = startedController();
        controller->checkForUpdates();
        ASSERT_EQ(controller->statusText(), Checking);
        const int before = changes;
        c.events(*updates.updater());
        EXPECT_EQ(controller->statusText(), c.status) << c.name;
        // This holds for the quiet rows as well: the text stays the same, but the callback still
        // has to run.
        EXPECT_GT(changes, before) << c.name << ": every event is reported";
    }
}
