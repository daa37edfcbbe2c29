/*
 * Checks how the engine stores live windows as layout rules, either one per application in a
 * single sweep or one chosen window into a given profile. The fixture sets up two displays and
 * three applications, and its helpers run the engine calls through onOperations and hand the
 * result back. A test then looks at the return value with its LYError, the profiles in memory and
 * the file at dataURL. A result of -1 means a refusal or a failed save, after which memory and
 * file must be as they were.
 */
#include "DesktopFixture.h"
#include "LayoutsFixtures.h"
#include "support/LYTestFiles.h"

#include "base/LYPaths.h"
#include "layouts/QYLayoutsDocument.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using layouts_test::FileSizeLimit;

namespace {

QStringList values(const QJsonArray &rules, const char *key) {
    QStringList out;
    for (const QJsonValue &rule : rules)
        out << rule.toObject().value(QLatin1String(key)).toString();
    return out;
}

class WindowStore : public DesktopFixture {
  protected:
    // A gets two windows with the focus on the first, so a test can tell the focused window from
    // the other; a1 has a given frame for comparing stored geometry.
    WindowStore() {
        plugTwoDisplays();
        SimApplication &a = launch("com.example.a", "A");
        a1 = &a.addWindow({.title = "a1", .frame = QRectF(10, 20, 700, 500)});
        a.addWindow({.title = "a2"});
        a.focus(*a1);
        launch("com.example.b", "B").addWindow({.title = "b1"});
        c = &launch("com.example.c", "C");
        c->addWindow({.title = "c1"});
    }

    int storeAll(LYError *error) {
        return onOperations([&] { return engine().storeAllWindows(error); });
    }
    // Returns 1 when a rule was added, 0 when one was replaced and -1 on refusal. What is stored
    // comes from the record, so tests can alter it first.
    int store(const LiveWindowRecord &record, const QString &profileID, LYError *error) {
        return onOperations([&] { return engine().storeWindow(record, profileID, error); });
    }
    // PID 0 asks for windows across applications: a1, a2 and b1 are all found this way. An unknown
    // title marks the test as failed but still returns, with a default record.
    LiveWindowRecord captured(const QString &title) {
        for (const LiveWindowRecord &record : onOperations([&] { return engine().liveWindowsForPID(0); }))
            if (record.title == title)
                return record;
        ADD_FAILURE() << "no window " << title.toStdString();
        return {};
    }

    // Reads the file itself and not the engine's memory. A file that cannot be opened or parsed
    // yields an empty array, which then differs from the expected profiles.
    QJsonArray savedProfiles() {
        QFile file(engine().dataURL());
        return file.open(QIODevice::ReadOnly)
                   ? QJsonDocument::fromJson(file.readAll()).object().value("profiles").toArray()
                   : QJsonArray();
    }
    QJsonArray rules(qsizetype profile = 0) {
        return engine().profiles().at(profile).toObject().value("windows").toArray();
    }

    SimWindow *a1 = nullptr;
    SimApplication *c = nullptr;
};

} // namespace

TEST_F(WindowStore, StoreAllMakesTheCurrentProfileWithOneRulePerApplication) {
    LYError error;
    // The count is of applications, not windows: four windows are open, but a1 and a2 share one
    // rule, so 3.
    ASSERT_EQ(storeAll(&error), 3) << error.description.toStdString();
    ASSERT_EQ(engine().profiles().size(), 1);
    const QJsonObject profile = engine().profiles().at(0).toObject();
    EXPECT_EQ(profile.value("name"), "2 台显示器");
    EXPECT_EQ(values(rules(), "bundleID"), (QStringList{"com.example.a", "com.example.b", "com.example.c"}));
    EXPECT_EQ(values(rules(), "title"), (QStringList{"a1", "b1", "c1"})) << "the focused window of each";
    const QJsonObject a = rules().at(0).toObject();
    EXPECT_EQ(a.value("matchScope"), "application");
    EXPECT_EQ(QRectF(a.value("x").toDouble(), a.value("y").toDouble(), a.value("width").toDouble(),
                     a.value("height").toDouble()),
              QRectF(10, 20, 700, 500));
    // A process ID means nothing after the next launch, so it has no place in a saved rule.
    EXPECT_FALSE(a.contains("pid"));
    EXPECT_EQ(savedProfiles(), engine().profiles());

    // Again after C quit: the same profile, C's rule gone.
    c->quit();
    EXPECT_EQ(storeAll(&error), 2);
    EXPECT_EQ(engine().profiles().size(), 1);
    // An equal id proves that the profile was updated in place, not removed and made again.
    EXPECT_EQ(engine().profiles().at(0).toObject().value("id"), profile.value("id"));
    EXPECT_EQ(values(rules(), "bundleID"), (QStringList{"com.example.a", "com.example.b"}));
}

// Each refusal has to come before anything is created: after it there is neither a profile in
// memory nor a file on disk.
TEST_F(WindowStore, StoreAllRefusals) {
    // The no-displays row has to stay last, since the loop puts back the permission and the
    // exclusions but not the removed displays.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        int code;
        QString text;
    } const cases[] = {
        {"no permission", [&] { desktop().setAccessibilityTrusted(false); }, 10,
         "请先在系统设置的辅助功能中授权岚页。"},
        {"nothing to store",
         [&] {
             engine().settings().insert("excludedApplications",
                                        QJsonArray{"com.example.a", "com.example.b", "com.example.c"});
         },
         12, "没有可保存的窗口；全屏、无几何信息或排除的应用会被跳过。"},
        {"no displays",
         [&] {
             desktop().removeDisplay(external);
             desktop().removeDisplay(builtIn);
         },
         13, "无法读取当前显示配置。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        LYError error;
        EXPECT_EQ(storeAll(&error), -1);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.description, c.text);
        EXPECT_TRUE(engine().profiles().isEmpty());
        EXPECT_FALSE(QFile::exists(engine().dataURL()));
        desktop().setAccessibilityTrusted(true);
        engine().settings().remove("excludedApplications");
    }
}

TEST_F(WindowStore, StoreAllIntoABlockedStoreIsRefusedAndTheFileKeepsItsBytes) {
    QDir().mkpath(LYDataFolder());
    // A lone brace is not valid JSON, so the engine cannot read its layouts and blocks storing.
    LYWriteTestFile(LYDataFile("layouts.json"), "{");
    ASSERT_TRUE(engine().loadBlocked());
    LYError error;
    EXPECT_EQ(storeAll(&error), -1);
    EXPECT_EQ(error.code, 11);
    EXPECT_EQ(error.description, engine().loadWarning());
    // No profile has the id "any", yet the code is 11 and not 84: the block is checked before the
    // profile is looked up.
    EXPECT_EQ(store(captured("a1"), "any", &error), -1);
    EXPECT_EQ(error.code, 11);
    EXPECT_EQ(LYReadTestFile(LYDataFile("layouts.json")), "{");
}

TEST_F(WindowStore, StoreAllWhoseSaveFailsDropsTheProfileItMade) {
    LYError error;
    {
        FileSizeLimit full(10);
        EXPECT_EQ(storeAll(&error), -1);
    }
    EXPECT_FALSE(error.description.isEmpty());
    EXPECT_TRUE(engine().profiles().isEmpty());
    EXPECT_FALSE(QFile::exists(engine().dataURL()));
}

TEST_F(WindowStore, StoreWindowAddsOrReplacesTheApplicationsRule) {
    // A profile of this configuration holding only B's rule, with a label.
    ASSERT_TRUE(engine().currentProfile(true));
    const QString profileID = engine().profiles().at(0).toObject().value("id").toString();
    QJsonObject b = QYEngine::applicationRecords({captured("b1").object()}).at(0).toObject();
    b.insert("label", "浏览器");
    QJsonObject profile = engine().profiles().at(0).toObject();
    profile.insert("windows", QJsonArray{b});
    // QJsonArray and QJsonObject handed out copies above, so the edited profile has to be written
    // back for the engine to see it.
    engine().profiles().replace(0, profile);

    LYError error;
    // a2 is not A's focused window; storing a single window takes the given record and does not go
    // by focus.
    EXPECT_EQ(store(captured("a2"), profileID, &error), 1) << error.description.toStdString();
    EXPECT_EQ(values(rules(), "title"), (QStringList{"b1", "a2"}));

    LiveWindowRecord moved = captured("b1");
    moved.x = 300;
    EXPECT_EQ(store(moved, profileID, &error), 0);
    EXPECT_EQ(values(rules(), "title"), (QStringList{"b1", "a2"}));
    const QJsonObject replaced = rules().at(0).toObject();
    // Replacing takes the geometry from the record but carries over the id and the label from the
    // old rule.
    EXPECT_EQ(replaced.value("id"), b.value("id"));
    EXPECT_EQ(replaced.value("label"), "浏览器");
    EXPECT_EQ(replaced.value("x"), 300);
    EXPECT_EQ(savedProfiles(), engine().profiles());
}

TEST_F(WindowStore, StoreWindowRefusalsChangeNothing) {
    ASSERT_TRUE(engine().currentProfile(true));
    // The copy differs in id and fingerprint only, so its refusal with 85 comes from the
    // fingerprint.
    QJsonObject other = engine().profiles().at(0).toObject();
    other.insert("id", "other");
    other.insert("fingerprint", "display-9|0.000,0.000,800.000,600.000|0.00|0");
    engine().profiles().append(other);
    const QString current = engine().profiles().at(0).toObject().value("id").toString();
    const QJsonArray before = engine().profiles();

    const LiveWindowRecord good = captured("a1");
    // Spoils one field of a good record at a time, so each row has a single cause for its refusal.
    const auto with = [&](std::function<void(LiveWindowRecord &)> change) {
        LiveWindowRecord record = good;
        change(record);
        return record;
    };
    // Ordered comparisons with NaN are false, so a plain "below minimum or above maximum" check
    // would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two numeric rows lie just outside a magnitude of 1000000: -1000000.5 for a position and
    // 1000001 for a width. A zero height shares code 87 but has its own text.
    struct Case {
        const char *name;
        LiveWindowRecord record;
        QString profile;
        int code;
        QString text;
    } const cases[] = {
        {"unknown profile", good, "gone", 84, "目标布局已不存在，请重新选择已有布局。"},
        {"other configuration", good, "other", 85,
         "所选布局与当前显示器配置不同，未修改任何记录。请连接对应显示器或选择当前配置的布局。"},
        {"dialog", with([](auto &r) { r.subrole = "AXDialog"; }), current, 86, "只能保存应用的普通窗口。"},
        {"no bundle id", with([](auto &r) { r.bundleID.clear(); }), current, 86, "只能保存应用的普通窗口。"},
        {"not a window", with([](auto &r) { r.role = "AXSheet"; }), current, 86, "只能保存应用的普通窗口。"},
        {"position not a number", with([&](auto &r) { r.x = nan; }), current, 87,
         "窗口位置或大小无效，未修改记录。"},
        {"too far", with([](auto &r) { r.y = -1000000.5; }), current, 87, "窗口位置或大小无效，未修改记录。"},
        {"too wide", with([](auto &r) { r.width = 1000001; }), current, 87,
         "窗口位置或大小无效，未修改记录。"},
        {"no height", with([](auto &r) { r.height = 0; }), current, 87, "窗口大小无效。"},
    };
    for (const Case &c : cases) {
        LYError error;
        EXPECT_EQ(store(c.record, c.profile, &error), -1) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_EQ(error.description, c.text) << c.name;
    }
    EXPECT_EQ(engine().profiles(), before);
    EXPECT_FALSE(QFile::exists(engine().dataURL()));

    // Without displays no profile is the current configuration's.
    desktop().removeDisplay(external);
    desktop().removeDisplay(builtIn);
    LYError error;
    EXPECT_EQ(store(good, current, &error), -1);
    EXPECT_EQ(error.code, 85);
}

TEST_F(WindowStore, StoreWindowWhoseSaveFailsPutsTheRulesBack) {
    ASSERT_TRUE(engine().currentProfile(true));
    const QString profileID = engine().profiles().at(0).toObject().value("id").toString();
    // Holds the profile without rules: the failed store must take back the new rule yet leave the
    // profile, unlike a failed store of all windows, which drops the profile it made.
    const QJsonArray before = engine().profiles();
    LYError error;
    {
        FileSizeLimit full(10);
        EXPECT_EQ(store(captured("a1"), profileID, &error), -1);
    }
    EXPECT_FALSE(error.description.isEmpty());
    EXPECT_EQ(engine().profiles(), before);
}
