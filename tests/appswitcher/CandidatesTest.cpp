#include "AppSwitcherFixture.h"

#include "appswitcher/LYCandidates.h"
#include "appswitcher/LYSwitcherDocument.h"

namespace {

QStringList field(const QJsonArray &entries, const char *key) {
    QStringList values;
    for (const QJsonValue &entry : entries)
        values << entry.toObject().value(key).toString();
    return values;
}

QVariantMap dockTile(const QString &url) {
    return QVariantMap{{"tile-data", QVariantMap{{"file-data", QVariantMap{{"_CFURLString", url}}}}}};
}

} // namespace

class CandidatesTest : public AppSwitcherFixture {
  protected:
    QJsonObject settingsInMode(int mode) {
        QJsonObject settings = LYDefaultSwitcherSettings();
        settings["mode"] = mode;
        return settings;
    }
};

TEST_F(CandidatesTest, EntriesDescribeBundlesAndNeverThisProgram) {
    desktop().workspace().installApplication({"com.google.Chrome", "Google Chrome"});
    EXPECT_EQ(LYApplicationEntry("/Applications/Google Chrome.app", "C"),
              (QJsonObject{{"bundleID", "com.google.Chrome"},
                           {"name", "Google Chrome"},
                           {"path", "/Applications/Google Chrome.app"},
                           {"key", "C"}}));
    desktop().workspace().installApplication({"x.caps", "Caps", "/Applications/Caps.APP"});
    EXPECT_EQ(LYApplicationEntry("/Applications/Caps.APP", "")->value("name"), "Caps");
    desktop().workspace().installApplication({"", "Anonymous"});
    desktop().workspace().installApplication({"local.lanye.mac", "岚页副本"});
    for (const char *path : {"/Applications/Anonymous.app", "/Applications/岚页副本.app",
                             "/Applications/Missing.app", "Google Chrome.app", "/usr/bin/env"})
        EXPECT_EQ(LYApplicationEntry(path, ""), std::nullopt) << path;
}

TEST_F(CandidatesTest, RunningApplicationsFollowRecentUseThenName) {
    launch("app.b", "b10");
    launch("app.a", "B9");
    launch("app.c", "Charlie");
    launch("app.c", "Charlie Two"); // a second instance of one application
    desktop().launchApplication({"app.helper", "Helper", {}, {}, LYActivationPolicy::Accessory});
    desktop().ownApplication();

    const QJsonArray entries = LYRunningEntries({"app.c", "app.unknown"});
    EXPECT_EQ(field(entries, "name"), QStringList({"Charlie", "Charlie Two", "B9", "b10"}));
    EXPECT_EQ(field(entries, "key"), QStringList({"", "", "", ""}));

    const QJsonArray running = LYBuildCandidates(settingsInMode(LYModeRunning), {"app.a"});
    EXPECT_EQ(field(running, "bundleID"), QStringList({"app.a", "app.b", "app.c", "app.c"}))
        << field(running, "bundleID").join(",").toStdString();
    EXPECT_EQ(field(running, "assignedKey"), QStringList({"1", "2", "3", "4"}));
}

TEST_F(CandidatesTest, DockModeListsKeptApplicationsOnceThenTheRunningOnes) {
    desktop().workspace().installApplication({"com.apple.Safari", "Safari"});
    desktop().workspace().installApplication({"com.apple.mail", "Mail"});
    launch("com.apple.mail", "Mail");
    launch("com.tencent.xinWeChat", "WeChat");
    launch("com.apple.Notes", "Notes");
    preferences.setDomain("com.apple.dock",
                          {{"persistent-apps",
                            QVariantList{dockTile("file:///Applications/Safari.app/"), QVariant("not a tile"),
                                         QVariantMap{{"tile-data", 5}}, dockTile("/Applications/Mail.app"),
                                         dockTile("file:///Applications/Mail.app/"),
                                         dockTile("file:///Applications/Safari.app/")}}});
    QJsonObject settings = settingsInMode(LYModeDock);
    settings["keyOverrides"] = QJsonObject{{"com.apple.Notes", "N"}};

    const QJsonArray candidates = LYBuildCandidates(settings, {"com.apple.Notes", "com.tencent.xinWeChat"});
    EXPECT_EQ(field(candidates, "bundleID"), QStringList({"com.apple.Safari", "com.apple.mail",
                                                          "com.apple.Notes", "com.tencent.xinWeChat"}));
    EXPECT_EQ(field(candidates, "path")[0], "/Applications/Safari.app");
    EXPECT_EQ(field(candidates, "assignedKey"), QStringList({"1", "2", "N", "3"}));

    preferences.removeDomain("com.apple.dock");
    EXPECT_EQ(field(LYBuildCandidates(settings, {}), "bundleID"),
              QStringList({"com.apple.mail", "com.apple.Notes", "com.tencent.xinWeChat"}));
}

TEST_F(CandidatesTest, CustomModeKeepsTheStoredListAsItIs) {
    QJsonObject settings = settingsInMode(LYModeCustom);
    const QJsonArray stored{application("test.one", "K"), application("test.two", "1")};
    settings["applications"] = stored;
    EXPECT_EQ(LYBuildCandidates(settings, {}), stored);
    EXPECT_EQ(preferences.reads("com.apple.dock"), 0);
}
