/*
 * Runs the importer from preferences and database to the saved settings, and pins down what a
 * merge changes, keeps, backs up and refuses. The fixture prepares a configuration "active" with
 * key 1 and mode 2 but no actions, so each test adds the rows it needs. Most tests then write a
 * store file, build an LYSwitcherStore on it and call merge, in that order. Afterwards they
 * compare the file, the settings in memory, the error and the backups in the data folder.
 */
#include "ManicoFixtures.h"
#include "appswitcher/LYManicoImporter.h"
#include "appswitcher/LYReadManico.h"
#include "appswitcher/LYSwitcherConflicts.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "appswitcher/LYSwitcherStore.h"
#include "base/LYJsonFile.h"
#include "base/LYPaths.h"
#include "base/QYIsolatedName.h"
#include "platform/sim/SimPreferences.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <memory>

namespace {

const QString kDomain = "im.manico.Manico";

// The app switcher's own checks, as they run with no hub started.
std::optional<QString> ownChecks(const QJsonObject &configuration) {
    return LYSwitcherConfigurationConflict(configuration, {});
}

} // namespace

class ManicoImportTest : public LYTestFixture {
  protected:
    // The order matters: the folder has to exist before the database opens in it, and the
    // configuration row needs the open database.
    ManicoImportTest() {
        LYPlatformServices services = desktop().services();
        services.preferences = &preferences;
        LYInstallPlatform(services);
        setPreferences("active", qint64(0x1C0000));
        QDir().mkpath(QFileInfo(LYManicoDatabasePath()).path());
        database = std::make_unique<TestManicoDatabase>(LYManicoDatabasePath());
        database->addConfiguration(1, "测试配置", 2, "active");
        QDir().mkpath(LYDataFolder());
    }

  public:
    // Public because the refusal cases call it through a ManicoImportTest reference, and C++
    // denies a derived test class protected access by that route. An invalid QVariant leaves its
    // key out altogether, which differs from storing an empty value.
    void setPreferences(const QVariant &identifier, const QVariant &activation) {
        QVariantMap values;
        if (identifier.isValid())
            values.insert("running-configuration-id", identifier);
        if (activation.isValid())
            values.insert("activate-hotkey", activation);
        preferences.setDomain(kDomain, values);
    }

  protected:
    static QString storePath() { return LYDataFile("switcher.json"); }

    static void writeStore(const QByteArray &bytes) { LYWriteTestFile(storePath(), bytes); }

    // The data folder also holds the store file itself, so the name pattern is what singles out
    // the backups.
    static QStringList backups() {
        return QDir(LYDataFolder()).entryList({"switcher-before-manico-*.json"}, QDir::Files);
    }

    bool merge(LYSwitcherStore &store) {
        // Cleared first, so that a test never compares an error left by an earlier merge.
        error = {};
        return LYManicoImporter::merge(store, ownChecks, &error);
    }

    // The installed services hold a pointer to this member, so it has to live as long as they are
    // in use.
    SimPreferences preferences;
    // A pointer, because the database can be opened only after the constructor has made its
    // folder.
    std::unique_ptr<TestManicoDatabase> database;
    LYError error;
};

TEST_F(ManicoImportTest, ReadsTheActiveConfigurationNamedByManicoPreferences) {
    database->addAction(manicoApplication(0));
    // 1835008.0 is 0x1C0000 stored as a real number. A real without a fraction is accepted, in
    // contrast to 524288.5 in the next test.
    setPreferences("active", 1835008.0);
    const std::optional<QJsonObject> configuration = LYManicoImporter::readCurrentConfiguration(&error);
    ASSERT_TRUE(configuration) << error.description.toStdString();
    EXPECT_EQ(configuration->value("identifier"), "active");
    EXPECT_EQ(configuration->value("activationModifiers"), 1835008);
    EXPECT_EQ(configuration->value("applications").toArray().size(), 1);
}

TEST_F(ManicoImportTest, RefusesPreferencesWithoutAUsableConfigurationOrActivation) {
    // With a usable application in place, an empty configuration cannot be the cause of the
    // refusals below.
    database->addAction(manicoApplication(0));
    const QString noConfiguration = "没有找到 Manico 当前启用的配置。";
    const QString badActivation = "Manico 激活组合格式不支持，未导入。";
    // Each case spoils one of the two values and leaves the other usable, so the code shows which
    // one was refused: 20 for the identifier, 34 for the activation. 4294967296 is 2^32, the first
    // value that no longer fits in 32 bits.
    struct Case {
        const char *name;
        QVariant identifier;
        QVariant activation;
        int code;
        QString text;
    } cases[] = {
        {"no identifier", QVariant(), qint64(0x80000), 20, noConfiguration},
        {"identifier a number", qint64(1), qint64(0x80000), 20, noConfiguration},
        {"identifier empty", "", qint64(0x80000), 20, "没有找到 Manico 当前启用的配置，未猜测其它配置。"},
        {"no activation", "active", QVariant(), 34, badActivation},
        {"activation a Boolean", "active", true, 34, badActivation},
        {"activation a text", "active", "524288", 34, badActivation},
        {"activation fractional", "active", 524288.5, 34, badActivation},
        {"activation negative", "active", qint64(-1), 34, badActivation},
        {"activation above 32 bits", "active", qint64(4294967296LL), 34, badActivation},
    };
    for (const Case &c : cases) {
        setPreferences(c.identifier, c.activation);
        error = {};
        EXPECT_FALSE(LYManicoImporter::readCurrentConfiguration(&error)) << c.name;
        EXPECT_EQ(error, (LYError{"local.lanye.manico-import", c.code, c.text})) << c.name;
    }
    // Now both values are missing, and the identifier's code 20 is reported rather than 34.
    preferences.removeDomain(kDomain);
    EXPECT_FALSE(LYManicoImporter::readCurrentConfiguration(&error));
    EXPECT_EQ(error.code, 20);
}

TEST_F(ManicoImportTest, MergeReplacesTheApplicationsAndKeepsTheRestAfterABackup) {
    database->addAction(manicoApplication(0, 0));
    database->addAction(manicoApplication(1, 1, 0x120000));
    QJsonObject previous = LYDefaultSwitcherSettings();
    // These values differ from what the import writes, so a setting that is wrongly kept or
    // wrongly replaced shows up. The number 0 also has to stay a number, because JSON comparison
    // tells it from false.
    previous["enabled"] = 0;
    previous["hideFrontmost"] = false;
    previous["delay"] = 0.5;
    previous["combination"] = 1;
    previous["keyOverrides"] = QJsonObject{{"old.app", "Q"}};
    previous["directShortcutsEnabled"] = 0;
    previous["applications"] = QJsonArray{QJsonObject{
        {"bundleID", "old.app"}, {"key", "Q"}, {"name", "旧应用"}, {"path", "/Applications/Old.app"}}};
    const QByteArray previousBytes = LYPrettyJson(previous);
    writeStore(previousBytes);
    LYSwitcherStore store(storePath());

    ASSERT_TRUE(merge(store)) << error.description.toStdString();
    // Starting from a copy of the old settings means that each key not reassigned below must
    // survive the merge unchanged.
    QJsonObject expected = previous;
    expected["mode"] = 2;
    // 4 belongs to the activation 0x1C0000 set by the fixture; the next test lists the other
    // pairs.
    expected["combination"] = 4;
    expected["keyOverrides"] = QJsonObject();
    expected["directShortcutsEnabled"] = true;
    // Taken from the reader, so this checks that merge stores exactly what was read, not what each
    // entry contains.
    expected["applications"] = LYManicoImporter::readCurrentConfiguration(nullptr)->value("applications");
    const QString missingInstall = "“%1”当前未找到安装位置，保留原路径；使用前请确认应用已安装。";
    expected["manicoImport"] = QJsonObject{
        {"name", "测试配置"},
        {"identifier", "active"},
        {"date", 1'700'000'000.0},
        {"warnings", QJsonArray{missingInstall.arg(QYIsolatedName("应用0")),
                                missingInstall.arg(QYIsolatedName("应用1"))}},
    };
    EXPECT_EQ(store.settings(), expected);
    EXPECT_EQ(QJsonDocument::fromJson(LYReadTestFile(storePath())).object(), expected);
    EXPECT_EQ(expected["applications"].toArray().size(), 2);

    const QStringList made = backups();
    ASSERT_EQ(made.size(), 1);
    // The name ends in an upper-case UUID: 8 digits, three groups of 4, then 12.
    EXPECT_TRUE(
        QRegularExpression("^switcher-before-manico-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.json$")
            .match(made.first())
            .hasMatch())
        << made.first().toStdString();
    // The backup is compared byte for byte, so it has to be a copy of the old file and not
    // settings written out again.
    EXPECT_EQ(LYReadTestFile(LYDataFile(made.first())), previousBytes);
}

TEST_F(ManicoImportTest, ActivationModifiersChooseTheCombinationOnlyWhenOneMatchesExactly) {
    // 0x120000 is none of the activations below, so no merge can be refused because the shortcut
    // equals the app bar's combination.
    database->addAction(manicoApplication(0, 0, 0x120000));
    // The masks in the second row match no combination and leave the previous 3 in force. 0xC0100,
    // for example, is 0xC0000 with one more bit, and that is enough to miss combination 0.
    const struct {
        qint64 activation;
        int combination;
    } cases[] = {
        {0x40000, 2},  {0x80000, 1},  {0xC0000, 0},  {0x180000, 3}, {0x1C0000, 4},
        {0x100000, 3}, {0x140000, 3}, {0x1E0000, 3}, {0xC0100, 3},
    };
    for (const auto &c : cases) {
        QJsonObject previous = LYDefaultSwitcherSettings();
        previous["combination"] = 3;
        // The round before has saved its own combination, so the file is written anew and a new
        // store is built on it.
        writeStore(LYPrettyJson(previous));
        LYSwitcherStore store(storePath());
        setPreferences("active", c.activation);
        ASSERT_TRUE(merge(store)) << error.description.toStdString();
        EXPECT_EQ(store.settings().value("combination"), c.combination) << std::hex << c.activation;
    }
}

TEST_F(ManicoImportTest, MergeWithoutAStoreFileMakesNoBackup) {
    database->addAction(manicoApplication(0));
    // No file has been written at this path, so there is nothing to back up, and the merge has to
    // create the file itself.
    LYSwitcherStore store(storePath());
    ASSERT_TRUE(merge(store)) << error.description.toStdString();
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(LYReadTestFile(storePath())).object(), store.settings());
    EXPECT_EQ(store.settings().value("mode"), 2);
}

// Whatever refuses the import, the store's file and its settings in force
// stay exactly as they were.
TEST_F(ManicoImportTest, RefusedImportsLeaveTheStoreAsItWas) {
    const QByteArray previousBytes = LYPrettyJson(LYDefaultSwitcherSettings());
    // backedUp tells how far the import got. With nothing to read it stops before the backup; the
    // other cases fail only when the new settings are checked, after the backup has been made.
    struct Case {
        const char *name;
        std::function<void(TestManicoDatabase &, ManicoImportTest &)> setUp;
        LYError error;
        bool backedUp;
    } cases[] = {
        {"nothing to read",
         [](auto &, auto &) {},
         {"local.lanye.manico-import", 33, "Manico 当前配置没有应用快捷键，未更改岚页。"},
         false},
        {"shortcut equal to the app bar's combination",
         [](auto &db, auto &test) {
             // The application gets the same mask as the activation, 0xC0000, which makes the two
             // shortcuts collide.
             test.setPreferences("active", qint64(0xC0000));
             db.addAction(manicoApplication(0, 0, 0xC0000));
         },
         {"local.lanye.switcher", 3,
          QString(
              "“%1”的快捷键未修改：完整快捷键与应用条唤出组合重复。请选择不同的修饰键，或改为“仅应用条”。")
              .arg(QYIsolatedName("应用0"))},
         true},
        {"reserved Command-W",
         [](auto &db, auto &) {
             db.addAction(
                 {0, "fixture.w", "写作", "/Applications/W.app", shortcutArchive("w", 13, 0x100000)});
         },
         {"local.lanye.switcher", 3,
          QString("“%1”的快捷键未修改：⌘W（Ctrl+W）关闭窗口 是保留操作。请选择其他按键或增加修饰键。")
              .arg(QYIsolatedName("写作"))},
         true},
        {"one key for two applications",
         [](auto &db, auto &) {
             // The modifiers differ, 0x100000 against 0x120000, yet the import is refused: the
             // same key on two applications is enough.
             db.addAction({0, "fixture.a", "甲", "/Applications/A.app", shortcutArchive("1", 18, 0x100000)});
             db.addAction({0, "fixture.b", "乙", "/Applications/B.app", shortcutArchive("1", 18, 0x120000)});
         },
         {"local.lanye.switcher", 1, "设置格式无效，未保存。"},
         true},
    };
    for (const Case &c : cases) {
        // Rows, preferences, backups and file are all reset, because a case may change the
        // activation and each count of backups must concern this merge alone. setUp has to come
        // after the first two resets, or its changes would be lost.
        database->execute("DELETE FROM ZACTION");
        setPreferences("active", qint64(0x1C0000));
        c.setUp(*database, *this);
        for (const QString &name : backups())
            QFile::remove(LYDataFile(name));
        writeStore(previousBytes);
        LYSwitcherStore store(storePath());
        EXPECT_FALSE(merge(store)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(LYReadTestFile(storePath()), previousBytes) << c.name;
        EXPECT_EQ(store.settings(), LYDefaultSwitcherSettings()) << c.name;
        EXPECT_EQ(backups().size(), c.backedUp ? 1 : 0) << c.name;
    }
}

TEST_F(ManicoImportTest, ABlockedOrUncopyableStoreIsNeverOverwritten) {
    database->addAction(manicoApplication(0));
    // The text is not valid JSON. The store then refuses to save, but the backup is still made and
    // holds the damaged bytes as they were.
    writeStore("{ damaged");
    LYSwitcherStore blocked(storePath());
    EXPECT_FALSE(merge(blocked));
    EXPECT_EQ(error, (LYError{"local.lanye.switcher", 1,
                              "原设置文件无法读取，已停止保存以保护原文件。请先备份并修复该文件。"}));
    EXPECT_EQ(LYReadTestFile(storePath()), "{ damaged");
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(LYReadTestFile(LYDataFile(backups().first())), "{ damaged");

    // A store path that cannot be copied stops the import before anything is written.
    QFile::remove(storePath());
    QFile::remove(LYDataFile(backups().first()));
    // A folder in place of the file makes the copy fail. The folder must still be there
    // afterwards, and no partial backup may remain.
    ASSERT_TRUE(QDir().mkdir(storePath()));
    LYSwitcherStore folder(storePath());
    EXPECT_FALSE(merge(folder));
    EXPECT_FALSE(error.description.isEmpty());
    EXPECT_TRUE(QFileInfo(storePath()).isDir());
    EXPECT_TRUE(backups().isEmpty());
}
