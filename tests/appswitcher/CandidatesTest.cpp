/*
 * Checks how the app bar's list of applications is built: which bundles become entries, how
 * running ones are ordered, and what the running, Dock and custom modes make of them together with
 * the fixed keys. Expected orders come from short lists written out by hand, or from
 * plainRunningEntries(), which works the order out without keeping anything. The later tests keep
 * one LYCandidateBuilder through many changes of the desktop and compare it after each with a
 * plain or fresh computation, so that anything it reuses wrongly shows up.
 */
#include "AppSwitcherFixture.h"

#include "appswitcher/LYCandidateBuilder.h"
#include "appswitcher/LYCandidates.h"
#include "appswitcher/LYKeyAssignment.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "base/LYLocalizedCompare.h"
#include "platform/sim/SimBundles.h"

#include <QUrl>
#include <algorithm>
#include <functional>
#include <random>

namespace {

// A missing field and an empty one both give an empty string, so the result has one item per entry
// and positions keep matching.
QStringList field(const QJsonArray &entries, const char *key) {
    QStringList values;
    for (const QJsonValue &entry : entries)
        values << entry.toObject().value(key).toString();
    return values;
}

// The nesting that a kept application has in the Dock's preferences. The text may be a file URL or
// a plain path; the Dock test uses both.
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
    // The running entries the plain way: each comparison of the sort ranks
    // both entries in recent and compares their names afresh.
    static std::vector<QJsonObject> plainRunningEntries(const QStringList &recent) {
        std::vector<QJsonObject> entries;
        // Accessory and terminated applications are left out, and so is any bundle for which
        // LYApplicationEntry gives nothing.
        for (const LYRunningApplication &app : LYPlatform().workspace().runningApplications())
            if (app.activationPolicy == LYActivationPolicy::Regular && !app.terminated)
                if (const auto entry = LYApplicationEntry(app.bundlePath, QString()))
                    entries.push_back(*entry);
        const auto rank = [&recent](const QJsonObject &entry) {
            const qsizetype index = recent.indexOf(entry.value("bundleID").toString());
            // Applications not in recent all get the rank after its last item. With {"app.c",
            // "app.unknown"}, app.c ranks 0 and everything else 2, so the others are ordered by
            // name. For an identifier listed twice, the first place counts.
            return index < 0 ? recent.size() : index;
        };
        // The sort has to be stable: entries with equal rank and names that compare equal keep the
        // order in which the workspace lists them, and the builder is held to the same order.
        std::stable_sort(entries.begin(), entries.end(), [&](const QJsonObject &a, const QJsonObject &b) {
            if (rank(a) != rank(b))
                return rank(a) < rank(b);
            return LYLocalizedStandardCompare(a.value("name").toString(), b.value("name").toString()) < 0;
        });
        return entries;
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
    // The extension is recognised and cut off whatever its case.
    EXPECT_EQ(LYApplicationEntry("/Applications/Caps.APP", "")->value("name"), "Caps");
    desktop().workspace().installApplication({"", "Anonymous"});
    desktop().workspace().installApplication({"local.lanye.mac", "岚页副本"});
    // Refused in turn: an empty bundle identifier, this program's own identifier under another
    // name, a bundle that is not installed, a path that is not absolute, and a file that is not an
    // application bundle.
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
    // Puts this program among the running applications, so the lists below also show that it is
    // left out.
    desktop().ownApplication();

    const QJsonArray entries = LYRunningEntries({"app.c", "app.unknown"});
    // Both instances of app.c come first because it was used recently; app.unknown is not running
    // and adds nothing. The rest go by name, where numbers compare by value: 9 before 10.
    EXPECT_EQ(field(entries, "name"), QStringList({"Charlie", "Charlie Two", "B9", "b10"}));
    EXPECT_EQ(field(entries, "key"), QStringList({"", "", "", ""}));

    const QJsonArray running = LYBuildCandidates(settingsInMode(LYModeRunning), {"app.a"});
    EXPECT_EQ(field(running, "bundleID"), QStringList({"app.a", "app.b", "app.c", "app.c"}))
        << field(running, "bundleID").join(",").toStdString();
    // Keys go to entries and not to bundle identifiers, so the two instances of app.c get 3 and 4.
    EXPECT_EQ(field(running, "assignedKey"), QStringList({"1", "2", "3", "4"}));
}

// The running entries come in the order that ranking and comparing the
// names afresh in every comparison gives, over a fixed-seed desktop: names
// equal but for case, numbered names, second instances, applications used
// recently (some listed twice) and others never used.
TEST_F(CandidatesTest, RunningEntriesOrderAsComparingEveryPairAfresh) {
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(5);
    const QStringList stems{"Notes", "notes", "Mail", "微信", "App", "app", "Zoom"};
    QStringList recent;
    for (int i = 0; i < 120; ++i) {
        // 120 launches draw from 90 identifiers, so at least 30 of them repeat an earlier one.
        const QString bundleID = QStringLiteral("app.%1").arg(random() % 90);
        const QString name = stems[qsizetype(random() % unsigned(stems.size()))] +
                             (random() % 3 ? QStringLiteral(" %1").arg(random() % 12) : QString());
        // The running number in the path gives every launch a bundle of its own, even when
        // identifier and name repeat.
        desktop().launchApplication(
            {bundleID, name, QStringLiteral("/Applications/%1-%2.app").arg(name).arg(i)});
        if (random() % 3 == 0)
            recent << bundleID;
    }

    const std::vector<QJsonObject> expected = plainRunningEntries(recent);

    const QJsonArray entries = LYRunningEntries(recent);
    // An ASSERT, because the loop below indexes expected by the positions in entries.
    ASSERT_EQ(entries.size(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].toObject(), expected[size_t(i)]) << i;
}

// A builder that keeps what it made answers, step after step, what the plain
// computation answers: activations reorder the list, applications launch and
// quit, a second instance starts, a bundle at a path is replaced by another,
// and the fixed keys change.
TEST_F(CandidatesTest, RebuildsReusingEntriesAnswerAsThePlainComputation) {
    QStringList recent;
    QList<SimApplication *> running;
    for (int i = 0; i < 45; ++i) {
        // Names repeat after 30: app.0 and app.30 are both "App 0", so a name alone does not
        // identify an application.
        running << &launch(QStringLiteral("app.%1").arg(i), QStringLiteral("App %1").arg(i % 30));
        // The newest goes to the front, so recent starts as app.44, app.43 and so on down to
        // app.0.
        recent.prepend(QStringLiteral("app.%1").arg(i));
    }
    QJsonObject settings = settingsInMode(LYModeRunning);
    // One builder serves all the steps. A new one in each step would have nothing to reuse, and
    // the test would prove nothing.
    LYCandidateBuilder builder;
    const auto check = [&](const char *step) {
        QJsonArray plain;
        for (const QJsonObject &entry : plainRunningEntries(recent))
            plain.append(entry);
        // Both sides share LYAssignKeys, so what is compared independently is the entries and
        // their order. A failed ASSERT leaves the lambda only, and the later steps still run.
        ASSERT_EQ(builder.build(settings, recent),
                  LYAssignKeys(plain, settings.value("keyOverrides").toObject()))
            << step;
    };
    check("first");
    check("again, nothing changed");
    // Activating 7, 30, 44 and 7 again turns recent into 7, 44, 30, 43 and so on. The repeated 7
    // moves an entry that has already been moved once.
    for (const int activated : {7, 30, 44, 7}) {
        recent.removeAll(QStringLiteral("app.%1").arg(activated));
        recent.prepend(QStringLiteral("app.%1").arg(activated));
        check("activation");
    }
    // The identifiers stay in recent, which may name applications that no longer run.
    running[3]->quit();
    running[21]->quit();
    check("two quit");
    // app.10 is in recent, so this instance is placed by its rank; app.50 is not, and goes behind
    // all the ranked ones.
    launch("app.10", "App 10 Second");
    launch("app.50", "New");
    check("launches");
    // Never used: placed among the others never used by name.
    launch("app.60", "Zed");
    check("a launch after the others by name");
    launch("app.61", "Aaa");
    // Falls between Aaa and New by name, so it has to be inserted among entries that are already
    // there.
    launch("app.62", "Mid");
    check("launches before and between the others by name");
    // Nothing launches or quits here; what changes is the bundle found at a path. An entry
    // remembered for that path would be out of date.
    desktop().bundles().install("/Applications/App 12.app", "app.replaced");
    check("a bundle replaced");
    // app.0 asks for "1", the key that automatic numbering begins with, so other entries' keys may
    // change too.
    settings["keyOverrides"] = QJsonObject{{"app.44", "Z"}, {"app.0", "1"}};
    check("fixed keys");
    // Emptying the object must take effect as well: keys fixed in the step before may not linger.
    settings["keyOverrides"] = QJsonObject{};
    check("fixed keys removed");
}

// A builder kept through a fixed-seed run of changes over many applications
// answers as one made afresh for each build, in both modes: activations,
// launches (second instances among them), quits, bundles replaced, their
// identifiers edited or removed, applications leaving and rejoining the
// regular ones, fixed keys and the Dock's applications changing.
TEST_F(CandidatesTest, KeptBuilderAnswersAsAFreshOneThroughManyChanges) {
    std::mt19937 random(15);
    // count must not be 0, as it is the divisor. paths and running satisfy this: both are filled
    // before the first pick and never shrink.
    const auto pick = [&random](qsizetype count) { return qsizetype(random() % quint32(count)); };
    QList<SimApplication *> running;
    QStringList paths, recent;
    const auto launchNew = [&] {
        // The index is taken before the path is added, so app.i starts out at paths[i]. Names
        // repeat after 50, which gives the first 300 applications six to a name.
        const qsizetype i = paths.size();
        paths << QStringLiteral("/Applications/App %1.app").arg(i);
        running << &desktop().launchApplication(
            {QStringLiteral("app.%1").arg(i), QStringLiteral("app %1").arg(i % 50), paths.last()});
    };
    for (int i = 0; i < 300; ++i)
        launchNew();
    const auto someRunning = [&] {
        SimApplication *app = running[pick(running.size())];
        // Applications that quit stay in running, so the draw may hit one. The step then gets a
        // null pointer and changes nothing.
        return app->isTerminated() ? nullptr : app;
    };
    const auto keptTiles = [&] {
        QVariantList tiles;
        // The draws are independent, so a path can turn up twice among the eight tiles.
        for (int i = 0; i < 8; ++i)
            tiles << dockTile(QUrl::fromLocalFile(paths[pick(paths.size())]).toString());
        return tiles;
    };
    QJsonObject settings = settingsInMode(LYModeRunning);
    const std::function<void()> steps[] = {
        [&] {
            // The draw covers every identifier launched so far, including applications that have
            // quit or whose bundle has been replaced.
            const QString bundleID = QStringLiteral("app.%1").arg(pick(paths.size()));
            recent.removeAll(bundleID);
            recent.prepend(bundleID);
            while (recent.size() > 200)
                recent.removeLast();
        },
        launchNew,
        [&] {
            const qsizetype i = pick(paths.size());
            // Starts from the path of an earlier launch, so two running applications can share one
            // bundle.
            running << &desktop().launchApplication(
                {QStringLiteral("app.%1").arg(i), QStringLiteral("second"), paths[i]});
        },
        [&] {
            if (SimApplication *app = someRunning())
                app->quit();
        },
        [&] {
            desktop().bundles().install(paths[pick(paths.size())], QStringLiteral("app.new%1").arg(random()));
        },
        [&] {
            // The new identifier may already belong to another path, so two different bundles can
            // end up with the same one.
            desktop().bundles().setInfoValue(paths[pick(paths.size())], "CFBundleIdentifier",
                                             QStringLiteral("app.%1").arg(pick(paths.size())));
        },
        [&] { desktop().bundles().setInfoValue(paths[pick(paths.size())], "CFBundleIdentifier", {}); },
        [&] {
            if (SimApplication *app = someRunning())
                app->setActivationPolicy(random() % 2 ? LYActivationPolicy::Accessory
                                                      : LYActivationPolicy::Regular);
        },
        [&] {
            // If both draws give the same application, the second insert replaces the first and it
            // keeps "2".
            settings["keyOverrides"] = QJsonObject{{QStringLiteral("app.%1").arg(pick(paths.size())), "A"},
                                                   {QStringLiteral("app.%1").arg(pick(paths.size())), "2"}};
        },
        [&] {
            preferences.setDomain("com.apple.dock", {{"persistent-apps", keptTiles()}});
        },
        [&] { settings["mode"] = settings["mode"].toInt() == LYModeRunning ? LYModeDock : LYModeRunning; },
    };
    LYCandidateBuilder kept;
    for (int step = 0; step < 150; ++step) {
        const qsizetype kind = pick(qsizetype(std::size(steps)));
        steps[kind]();
        // The fresh builder has nothing to reuse and sees the same desktop, so a difference can
        // only come from what kept holds on to. The number of the change in the message is its
        // position in steps, counted from 0.
        ASSERT_EQ(kept.build(settings, recent), LYCandidateBuilder().build(settings, recent))
            << "step " << step << ", change " << kind;
    }
}

TEST_F(CandidatesTest, DockModeListsKeptApplicationsOnceThenTheRunningOnes) {
    desktop().workspace().installApplication({"com.apple.Safari", "Safari"});
    desktop().workspace().installApplication({"com.apple.mail", "Mail"});
    launch("com.apple.mail", "Mail");
    launch("com.tencent.xinWeChat", "WeChat");
    launch("com.apple.Notes", "Notes");
    // Two of these are not usable tiles and are passed over. Mail appears as a plain path and as a
    // URL, Safari twice as a URL; each is listed once, at its first place.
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
    // Notes holds its fixed N and uses up no number, so WeChat behind it gets 3 and not 4.
    EXPECT_EQ(field(candidates, "assignedKey"), QStringList({"1", "2", "N", "3"}));

    // Without the Dock's preferences no application is kept, so Safari, which is not running,
    // drops out and the running ones follow by name.
    preferences.removeDomain("com.apple.dock");
    EXPECT_EQ(field(LYBuildCandidates(settings, {}), "bundleID"),
              QStringList({"com.apple.mail", "com.apple.Notes", "com.tencent.xinWeChat"}));
}

TEST_F(CandidatesTest, CustomModeKeepsTheStoredListAsItIs) {
    QJsonObject settings = settingsInMode(LYModeCustom);
    const QJsonArray stored{application("test.one", "K"), application("test.two", "1")};
    settings["applications"] = stored;
    // The arrays are compared whole, so a changed order, a dropped entry or an added field would
    // fail.
    EXPECT_EQ(LYBuildCandidates(settings, {}), stored);
    // The custom mode has no use for the Dock's applications and must not even read its
    // preferences.
    EXPECT_EQ(preferences.reads("com.apple.dock"), 0);
}
