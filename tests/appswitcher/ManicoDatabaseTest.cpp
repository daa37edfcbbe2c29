/*
 * Checks how a Manico SQLite database becomes one JSON configuration, or a refusal with an exact
 * code and message. A fixture test starts from a real database file at path() holding one
 * configuration named "active", adds actions or damage through TestManicoDatabase, calls read(),
 * and inspects the returned object or the shared error. Which applications count as installed
 * comes from the platform's bundle registry, so a test's outcome depends on that registry as well
 * as on the rows. Tests that replace the file close the fixture's connection first. Several tests
 * also compare bytes before and after, because importing must leave Manico's files as they were.
 */
#include "ManicoFixtures.h"
#include "appswitcher/LYManicoImport.h"
#include "appswitcher/LYManicoSnapshot.h"
#include "appswitcher/LYReadManico.h"
#include "base/Dispatch.h"
#include "base/QYIsolatedName.h"
#include "platform/sim/SimBundles.h"
#include "support/LYModeBitsHold.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// Handed to the reader unchanged and expected back as activationModifiers; it is not stored in the
// database.
constexpr quint32 kActivation = 1835008;
// The placeholder takes the application's name, or its bundle identifier when the name is empty.
// The warning is expected when no bundle is installed at the target, and also when the installed
// one reports an empty identifier.
const QString kMissingInstall = "“%1”当前未找到安装位置，保留原路径；使用前请确认应用已安装。";

} // namespace

// Gives each test its own database with configuration 1, in mode 2 and with identifier "active".
// It has no actions yet, so a test that expects success must add at least one.
class ManicoDatabaseTest : public LYTestFixture {
  protected:
    // SQLite creates a missing database file but not its parent folders, so the folder has to
    // exist before the database is opened.
    ManicoDatabaseTest() {
        QDir().mkpath(QFileInfo(path()).path());
        database = std::make_unique<TestManicoDatabase>(path());
        database->addConfiguration(1, "测试配置", 2, "active");
    }

    // Asked for at each use instead of being stored, so a test can change XDG_DATA_HOME after the
    // constructor has run.
    static QString path() { return LYManicoDatabasePath(); }

    // Clears the error before reading, so what a test sees afterwards comes from this call and not
    // from an earlier refusal in the same test.
    std::optional<QJsonObject> read(const QString &identifier = "active") {
        error = {};
        return LYReadManico(path(), identifier, kActivation, &error);
    }

    // Keeps the array's order, which lets tests check sorting as well as content. An entry without
    // a bundleID would show up as an empty string.
    QStringList bundleIDs(const QJsonObject &configuration) const {
        QStringList identifiers;
        for (const QJsonValue &entry : configuration.value("applications").toArray())
            identifiers << entry.toObject().value("bundleID").toString();
        return identifiers;
    }

    // Held by pointer so that a test can close the connection with reset() before it renames,
    // removes or replaces the file underneath.
    std::unique_ptr<TestManicoDatabase> database;
    // Holds the outcome of the latest read() and is overwritten by the next one.
    LYError error;
};

TEST_F(ManicoDatabaseTest, ReadsTheActiveConfigurationWithoutTouchingTheFile) {
    database->addAction(
        {0, "fixture.one", "测试应用", "/Applications/Fixture.app", shortcutArchive("1", 18, 0x100000)});
    // A second, equally valid configuration with its own action. The expected object below holds
    // fixture.one alone, so this proves that rows are selected by configuration.
    database->addConfiguration(2, "其它配置", 2, "other");
    database->addAction(
        {0, "fixture.other", "其它", "/Applications/Other.app", shortcutArchive("2", 19, 0x100000), 2});
    const QByteArray before = LYReadTestFile(path());
    // The names are recorded as well as the bytes, because SQLite can leave journal, log or
    // shared-memory files beside a database without changing the database itself.
    const QStringList filesBefore = QDir(QFileInfo(path()).path()).entryList(QDir::Files);

    const std::optional<QJsonObject> configuration = read();
    ASSERT_TRUE(configuration) << error.description.toStdString();
    EXPECT_EQ(*configuration,
              (QJsonObject{
                  {"name", "测试配置"},
                  {"identifier", "active"},
                  {"activationModifiers", 1835008},
                  {"applications", QJsonArray{QJsonObject{{"key", "1"},
                                                          {"keyCode", 18},
                                                          {"shortcutModifiers", 1048576},
                                                          {"bundleID", "fixture.one"},
                                                          {"name", "测试应用"},
                                                          {"path", "/Applications/Fixture.app"}}}},
                  {"warnings", QJsonArray{kMissingInstall.arg(QYIsolatedName("测试应用"))}},
              }));
    EXPECT_EQ(LYReadTestFile(path()), before);
    EXPECT_EQ(QDir(QFileInfo(path()).path()).entryList(QDir::Files), filesBefore);

    // Another identifier never falls back to some other configuration.
    EXPECT_FALSE(read("missing"));
    EXPECT_EQ(error, (LYError{"local.lanye.manico-import", 26,
                              "Manico 当前配置未出现在数据库中，请打开 Manico 后重试。"}));
}

// Covers three outcomes: the installed identifier agrees, it differs and replaces the stored one,
// or it is empty and the stored one stays.
TEST_F(ManicoDatabaseTest, ResolvesEachApplicationAgainstTheInstalledCopy) {
    database->addAction(
        {0, "same.id", "同标识", "/Applications/Same.app", shortcutArchive("1", 18, 0x100000)});
    database->addAction(
        {0, "old.id", "旧标识", "/Applications/Renamed.app", shortcutArchive("2", 19, 0x100000)});
    database->addAction(
        {0, "bare.id", "", "/Applications/No Identifier.APP", shortcutArchive("3", 20, 0x100000)});
    desktop().bundles().install("/Applications/Same.app", "same.id");
    desktop().bundles().install("/Applications/Renamed.app", "new.id");
    desktop().bundles().install("/Applications/No Identifier.APP", "");

    const std::optional<QJsonObject> configuration = read();
    ASSERT_TRUE(configuration) << error.description.toStdString();
    const QJsonArray applications = configuration->value("applications").toArray();
    EXPECT_EQ(bundleIDs(*configuration), (QStringList{"same.id", "new.id", "bare.id"}));
    // sourceBundleID records the stored identifier when it was replaced, as with old.id becoming
    // new.id; it is absent when nothing changed.
    EXPECT_FALSE(applications[0].toObject().contains("sourceBundleID"));
    EXPECT_EQ(applications[1].toObject().value("sourceBundleID"), "old.id");
    EXPECT_FALSE(applications[2].toObject().contains("sourceBundleID"));
    // With an empty stored name, the name comes from the target's file name. The upper-case .APP
    // is accepted as an application suffix and dropped.
    EXPECT_EQ(applications[2].toObject().value("name"), "No Identifier");
    // The matching application adds no warning. The nameless one is called bare.id here, although
    // its imported name is "No Identifier".
    EXPECT_EQ(
        configuration->value("warnings").toArray(),
        (QJsonArray{
            QString("“%1”的旧应用标识已匹配到本机安装版本，快捷键保持不变。").arg(QYIsolatedName("旧标识")),
            kMissingInstall.arg(QYIsolatedName("bare.id"))}));
}

TEST_F(ManicoDatabaseTest, KeepsManicoOrderAndWarnsAboutAutomaticLists) {
    // Mode 1 is accepted with a warning, and the empty name makes the reader supply a default one.
    // No WHERE is needed, since the fixture has a single configuration.
    database->execute("UPDATE ZCONFIGURATION SET ZNAME='', ZMODE=1");
    // The second argument is the sort weight. Weights 5, 1, 5 give app1 first; app0 and app2 tie
    // at 5 and keep the order in which they were added.
    database->addAction(manicoApplication(0, 5));
    database->addAction(manicoApplication(1, 1));
    database->addAction(manicoApplication(2, 5));
    // Installing every target under its own identifier keeps missing-install warnings out, so the
    // automatic-list warning must stand alone.
    for (int n = 0; n < 3; ++n)
        desktop().bundles().install(manicoApplication(n).target, manicoApplication(n).bundleID);

    const std::optional<QJsonObject> configuration = read();
    ASSERT_TRUE(configuration) << error.description.toStdString();
    EXPECT_EQ(configuration->value("name"), "Manico 当前配置");
    EXPECT_EQ(bundleIDs(*configuration), (QStringList{"fixture.app1", "fixture.app0", "fixture.app2"}));
    EXPECT_EQ(
        configuration->value("warnings").toArray(),
        QJsonArray{"当前 Manico 为自动列表模式，本次导入快照中的应用顺序与按键，不同步后续自动列表变化。"});
}

// Pins both sides of the limit: 36 is read in full, and one more yields no configuration at all
// instead of the first 36.
TEST_F(ManicoDatabaseTest, ThirtySixApplicationsFitAndAThirtySeventhRefusesAll) {
    for (int n = 0; n < 36; ++n)
        database->addAction(manicoApplication(n, n));
    const std::optional<QJsonObject> configuration = read();
    ASSERT_TRUE(configuration) << error.description.toStdString();
    EXPECT_EQ(configuration->value("applications").toArray().size(), 36);

    // Built from number 0 again with only the identifier changed, so it also repeats an earlier
    // application's details. The expected code is 28 for the count, not 31 for duplicates, so the
    // count is what gets reported.
    TestManicoDatabase::Action extra = manicoApplication(0, 99);
    extra.bundleID = "fixture.extra";
    database->addAction(extra);
    EXPECT_FALSE(read());
    EXPECT_EQ(error.code, 28);
    EXPECT_EQ(error.description, "Manico 配置超过 36 个应用，本次未部分覆盖导入。");
}

// Each case damages an otherwise good configuration of two applications.
TEST_F(ManicoDatabaseTest, RefusesTheWholeConfigurationForAnyBadPart) {
    struct Case {
        const char *name;
        // Receives the bundle registry too, because one case leaves the database alone and
        // installs app1's target as fixture.app0. The two rows then resolve to the same
        // application and are refused as duplicates.
        std::function<void(TestManicoDatabase &, SimBundles &)> damage;
        int code;
        QString text;
    } cases[] = {
        {"mode 3", [](auto &db, auto &) { db.execute("UPDATE ZCONFIGURATION SET ZMODE=3"); }, 35,
         "Manico 当前配置模式不支持，未导入。"},
        {"mode null", [](auto &db, auto &) { db.execute("UPDATE ZCONFIGURATION SET ZMODE=NULL"); }, 35,
         "Manico 当前配置模式不支持，未导入。"},
        {"mode text", [](auto &db, auto &) { db.execute("UPDATE ZCONFIGURATION SET ZMODE='fixed'"); }, 35,
         "Manico 当前配置模式不支持，未导入。"},
        {"identifier twice", [](auto &db, auto &) { db.addConfiguration(7, "副本", 2, "active"); }, 27,
         "Manico 当前配置标识不唯一，未导入。"},
        {"non-application action",
         [](auto &db, auto &) { db.execute("UPDATE ZACTION SET ZTYPE=1 WHERE Z_PK=2"); }, 29,
         "Manico 当前配置含有非应用动作，未导入，以免丢失该动作。"},
        {"type null", [](auto &db, auto &) { db.execute("UPDATE ZACTION SET ZTYPE=NULL WHERE Z_PK=2"); }, 29,
         "Manico 当前配置含有非应用动作，未导入，以免丢失该动作。"},
        {"empty bundle", [](auto &db, auto &) { db.execute("UPDATE ZACTION SET ZBUNDLEID='' WHERE Z_PK=2"); },
         30, "Manico 有无法识别的应用记录，未导入。"},
        {"relative target",
         [](auto &db, auto &) { db.execute("UPDATE ZACTION SET ZTARGET='Applications/A.app' WHERE Z_PK=2"); },
         30, "Manico 有无法识别的应用记录，未导入。"},
        {"target not an application",
         [](auto &db, auto &) {
             db.execute("UPDATE ZACTION SET ZTARGET='/Applications/A.txt' WHERE Z_PK=2");
         },
         30, "Manico 有无法识别的应用记录，未导入。"},
        {"target not UTF-8",
         [](auto &db, auto &) {
             // The byte ff cannot occur in valid UTF-8. CAST changes the type without checking the
             // bytes, so the column really holds malformed text.
             db.execute("UPDATE ZACTION SET ZTARGET=CAST(x'2fff2e617070' AS TEXT) WHERE Z_PK=2");
         },
         30, "Manico 有无法识别的应用记录，未导入。"},
        {"shortcut null",
         [](auto &db, auto &) { db.execute("UPDATE ZACTION SET ZSHORTCUT=NULL WHERE Z_PK=2"); }, 10,
         "Manico 某个应用没有有效快捷键，未部分导入。"},
        {"shortcut empty",
         [](auto &db, auto &) { db.execute("UPDATE ZACTION SET ZSHORTCUT=x'' WHERE Z_PK=2"); }, 10,
         "Manico 某个应用没有有效快捷键，未部分导入。"},
        {"shortcut too large",
         [](auto &db, auto &) { db.execute("UPDATE ZACTION SET ZSHORTCUT=zeroblob(65537) WHERE Z_PK=2"); },
         10, "Manico 某个应用没有有效快捷键，未部分导入。"},
        {"shortcut damaged",
         [](auto &db, auto &) { db.execute("UPDATE ZACTION SET ZSHORTCUT=x'00' WHERE Z_PK=2"); }, 11,
         "Manico 快捷键归档格式不支持。"},
        {"same bundle twice",
         [](auto &db, auto &) { db.execute("UPDATE ZACTION SET ZBUNDLEID='fixture.app0' WHERE Z_PK=2"); }, 31,
         "Manico 配置包含重复应用或重复快捷键，未导入。"},
        {"same installed bundle",
         [](auto &, auto &bundles) { bundles.install("/Applications/Fixture1.app", "fixture.app0"); }, 31,
         "Manico 配置包含重复应用或重复快捷键，未导入。"},
        {"same shortcut twice",
         [](auto &db, auto &) {
             // The subquery reads row 1 and the update covers both rows, so row 1 keeps its
             // shortcut and row 2 gets an identical one.
             db.execute("UPDATE ZACTION SET ZSHORTCUT=(SELECT ZSHORTCUT FROM ZACTION WHERE Z_PK=1)");
         },
         31, "Manico 配置包含重复应用或重复快捷键，未导入。"},
        {"no actions", [](auto &db, auto &) { db.execute("DELETE FROM ZACTION"); }, 33,
         "Manico 当前配置没有应用快捷键，未更改岚页。"},
        {"actions of another configuration",
         [](auto &db, auto &) { db.execute("UPDATE ZACTION SET ZCONFIGURATION=9"); }, 33,
         "Manico 当前配置没有应用快捷键，未更改岚页。"},
        {"no configuration table", [](auto &db, auto &) { db.execute("DROP TABLE ZCONFIGURATION"); }, 25,
         "当前 Manico 数据库结构不支持，未导入。"},
        {"no shortcut column",
         [](auto &db, auto &) { db.execute("ALTER TABLE ZACTION DROP COLUMN ZSHORTCUT"); }, 25,
         "当前 Manico 应用配置结构不支持，未导入。"},
        // Reading stops after a fixed number of steps, here spent on the rows
        // of other configurations.
        {"action rows beyond the step limit",
         [](auto &db, auto &) {
             // The recursion yields i from 1 to 500000, all in configuration 9. The two good
             // actions of configuration 1 are still there, yet the read must end with code 32 and
             // not return them.
             db.execute("INSERT INTO ZACTION (ZTYPE, ZCONFIGURATION, ZSORTWEIGHT) WITH RECURSIVE"
                        " n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500000)"
                        " SELECT 0, 9, i FROM n");
         },
         32, "Manico 应用配置读取未完成，未导入。"},
        // Only real tables are read: a view runs as its author wrote it.
        {"configurations from a view that never ends",
         [](auto &db, auto &) {
             // Each row of this view would match "active", but the recursion has no end condition.
             // Code 25 is the structure error, so the view has to be turned down for what it is,
             // not for what it returns.
             db.execute("DROP TABLE ZCONFIGURATION; CREATE VIEW ZCONFIGURATION AS WITH RECURSIVE"
                        " c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)"
                        " SELECT x AS Z_PK, 'n' AS ZNAME, 2 AS ZMODE, 'active' AS ZIDENTIFIER FROM c");
         },
         25, "当前 Manico 数据库结构不支持，未导入。"},
        {"actions from a view standing in for the table",
         [](auto &db, auto &) {
             // The view offers the same columns and rows as the renamed table, so a check of
             // column names alone would let it through.
             db.execute(
                 "ALTER TABLE ZACTION RENAME TO ZSTORED; CREATE VIEW ZACTION AS SELECT * FROM ZSTORED");
         },
         25, "当前 Manico 应用配置结构不支持，未导入。"},
        {"actions with a computed column",
         [](auto &db, auto &) { db.execute("ALTER TABLE ZACTION ADD COLUMN ZCOMPUTED AS (Z_PK * 2)"); }, 25,
         "当前 Manico 应用配置结构不支持，未导入。"},
        {"actions in a virtual table",
         [](auto &db, auto &) {
             // The virtual table declares the columns the reader needs, so again the kind of table
             // must be checked, not just its columns. The case needs an SQLite build with FTS5.
             db.execute("DROP TABLE ZACTION; CREATE VIRTUAL TABLE ZACTION USING fts5(ZTYPE, ZBUNDLEID, ZNAME,"
                        " ZTARGET, ZSHORTCUT, ZCONFIGURATION, ZSORTWEIGHT, Z_PK)");
         },
         25, "当前 Manico 应用配置结构不支持，未导入。"},
    };
    for (const Case &c : cases) {
        // The old connection has to be closed before its file is removed; the new database then
        // starts without the previous case's damage.
        database.reset();
        QFile::remove(path());
        database = std::make_unique<TestManicoDatabase>(path());
        database->addConfiguration(1, "测试配置", 2, "active");
        // The two actions become rows 1 and 2, and the damage statements rely on that: most spoil
        // Z_PK=2 and leave row 1 good, to show that one bad row refuses both.
        database->addAction(manicoApplication(0, 0));
        database->addAction(manicoApplication(1, 1));
        // A fresh registry for each case, so a bundle installed by one cannot affect the next.
        SimBundles bundles;
        c.damage(*database, bundles);
        // Copies the current services and swaps the bundle registry alone; the rest of the
        // simulated platform stays in place.
        LYPlatformServices services = LYPlatform().services;
        services.bundles = &bundles;
        LYInstallPlatform(services);
        EXPECT_FALSE(read()) << c.name;
        EXPECT_EQ(error, (LYError{"local.lanye.manico-import", c.code, c.text})) << c.name;
        // Must run before this iteration ends, because the installed services point at the local
        // registry. The checks above are EXPECT and not ASSERT, so a failed one does not return
        // early and skip this.
        LYInstallPlatform(desktop().services());
    }
}

// A database file that is there but cannot be used is named with its cause,
// whichever step finds it; the file is left as it was.
TEST_F(ManicoDatabaseTest, NamesTheDatabaseFileAndWhyItCannotBeUsed) {
    database->addAction(manicoApplication(0));
    // The database is still good here, so an empty identifier gets its own code 20, distinct from
    // 26 for an identifier that is not found.
    EXPECT_FALSE(read(""));
    EXPECT_EQ(error,
              (LYError{"local.lanye.manico-import", 20, "没有找到 Manico 当前启用的配置，未猜测其它配置。"}));

    const QString moved = path() + ".real";
    // mkfifo and chmod take a byte path, so the name is encoded once here in the form Qt uses for
    // files.
    const QByteArray file = QFile::encodeName(path());
    database.reset();
    ASSERT_TRUE(QFile::rename(path(), moved));
    // Serves two cases: on its own, and after the SQLite signature. The length 16 given there
    // takes in the 15 visible characters and the closing zero byte, so that file passes a check of
    // the signature and must fail later.
    const QByteArray random = randomBytes();
    const auto write = [&](const QByteArray &bytes) { LYWriteTestFile(path(), bytes); };
    struct Case {
        const char *name;
        std::function<void()> make;
        int code;
        QString cause; // empty: the missing database
        // Root is normally let past permission bits, so mode 000 would not stop a test run as
        // root. Cases that set this keep an LYModeBitsHold alive during the read.
        bool modeBitsBindRoot = false;
    } cases[] = {
        {"missing", [] {}, 21, {}},
        {"a link to a folder",
         [&] {
             QDir().mkpath(moved + ".folder");
             QFile::link(moved + ".folder", path());
         },
         22, "是符号链接，不是普通文件"},
        {"a link to nothing", [&] { QFile::link(path() + ".gone", path()); }, 22, "文件或文件夹不存在"},
        {"a link loop",
         [&] {
             // The two links point at each other, so resolving either never reaches a file.
             QFile::link(path() + ".loop", path());
             QFile::link(path(), path() + ".loop");
         },
         22, "符号链接层数过多"},
        {"a FIFO, which must not block the open", [&] { ::mkfifo(file.constData(), 0600); }, 22,
         "是命名管道（FIFO），不是普通文件"},
        {"a folder", [&] { QDir().mkdir(path()); }, 22, "是文件夹，不是普通文件"},
        {"mode 000",
         [&] {
             // A copy of the good database, so the missing permission is the one thing that can
             // stop the read.
             QFile::copy(moved, path());
             ::chmod(file.constData(), 0);
         },
         22, "权限不足", true},
        {"over 64 MiB",
         [&] {
             // Creates an empty file and then extends it to one byte over the limit, without
             // writing tens of megabytes from memory.
             write({});
             QFile(path()).resize(LYManicoSnapshot::kMaxFileBytes + 1);
         },
         22, "文件过大"},
        {"random bytes", [&] { write(random); }, 24, "不是 SQLite 数据库"},
        {"a garbage header", [&] { write(QByteArray("SQLite format 3", 16) + random); }, 24,
         "不是 SQLite 数据库"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // QFile::remove does not delete a folder, so the folder case needs this call. Links, the
        // FIFO and plain files are cleared by the next one.
        QDir(path()).removeRecursively();
        QFile::remove(path());
        QFile::remove(path() + ".loop");
        c.make();
        // Opened only as a file: a reader of the FIFO would wait for a writer.
        const auto bytes = [&] { return QFileInfo(path()).isFile() ? LYReadTestFile(path()) : QByteArray(); };
        const QByteArray before = bytes();
        std::optional<LYModeBitsHold> hold;
        if (c.modeBitsBindRoot)
            hold.emplace();
        EXPECT_FALSE(read());
        // Released before the file is read back, since the earlier bytes were also taken without
        // it.
        hold.reset();
        // The two-argument arg() fills both places in one pass, so a percent sign in the path
        // cannot be mistaken for a placeholder.
        const QString text =
            c.cause.isEmpty()
                ? QStringLiteral("本机未找到 Manico 配置数据库。")
                : QStringLiteral("无法读取文件“%1”：%2。未导入 Manico 配置。").arg(path(), c.cause);
        EXPECT_EQ(error, (LYError{"local.lanye.manico-import", c.code, text}))
            << error.description.toStdString();
        EXPECT_EQ(bytes(), before);
    }
}

// Links among the folders above the database, and one at the database file
// that leads to a regular file, are the user's arrangement of the home folder.
TEST_F(ManicoDatabaseTest, ReadsThroughLinkedFoldersAboveAndALinkToTheFile) {
    database->addAction(manicoApplication(0));
    database.reset();
    const QString linked = home() + "/linked-data";
    // The data folder stays where it is and gains a second name. Once XDG_DATA_HOME is changed,
    // the database is reached through that link.
    ASSERT_TRUE(QFile::link(qEnvironmentVariable("XDG_DATA_HOME"), linked));
    qputenv("XDG_DATA_HOME", QFile::encodeName(linked));
    const QString moved = home() + "/Manico.sqlite";
    ASSERT_TRUE(QFile::rename(path(), moved));
    // The last path component is now a link as well. Unlike the link to a folder refused above, it
    // ends at a regular file and must be followed.
    ASSERT_TRUE(QFile::link(moved, path()));
    const std::optional<QJsonObject> configuration = read();
    ASSERT_TRUE(configuration) << error.description.toStdString();
    EXPECT_EQ(bundleIDs(*configuration), QStringList{"fixture.app0"});
}

TEST_F(ManicoDatabaseTest, GivesUpOnADatabaseThatStaysLockedAndReadsItOnceFree) {
    database->addAction(manicoApplication(0));
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &other), SQLITE_OK);
    // An exclusive transaction keeps other connections from reading a database in rollback-journal
    // mode, even though this one changes nothing.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    const double started = LYUptime();
    EXPECT_FALSE(read());
    EXPECT_EQ(error, (LYError{"local.lanye.manico-import", 24,
                              "Manico 配置正在更新，未能获取一致快照，请稍后重试。"}));
    // The copy gives up once 2 s have passed; the last busy wait may add 0.2 s.
    EXPECT_GE(LYUptime() - started, 2.0);
    // 2 s plus a last wait of 0.2 s makes 2.2 s, which leaves 0.1 s for everything else.
    EXPECT_LE(LYUptime() - started, 2.3);

    // Ending the transaction releases the lock, and the same file must then be readable, so the
    // refusal above left nothing behind.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(read()) << error.description.toStdString();
}

// Manico killed in the middle of a transaction leaves a hot journal beside
// its file: the next reader would have to roll the file back, and the import
// never writes. It answers as for a file being updated and leaves both files
// as they are; Manico rolls the file back once it runs again.
TEST_F(ManicoDatabaseTest, AWriteCutShortIsAnUpdateUnderWayAndStaysAsItIs) {
    database->addAction(manicoApplication(0));
    const QString journal = path() + "-journal";
    const QString aside = home() + "/cut-short.sqlite";
    // The files as a process killed inside its transaction leaves them, once
    // its changes outgrew the cache: the journal is synced and marked, and
    // the file itself partly written.
    database->execute("PRAGMA cache_size=2; BEGIN IMMEDIATE; UPDATE ZACTION SET ZNAME='changed';"
                      "INSERT INTO ZACTION (ZTYPE, ZBUNDLEID, ZSHORTCUT, ZCONFIGURATION)"
                      " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
                      " SELECT 0, 'filler', randomblob(4000), 99 FROM n");
    // Both files are copied while the transaction is open. Its 100 rows of 4000 random bytes come
    // to about 400,000 bytes against a cache of two pages, so changed pages have already reached
    // the file. The rollback that follows would undo this state.
    ASSERT_TRUE(QFile::copy(path(), aside));
    ASSERT_TRUE(QFile::copy(journal, aside + "-journal"));
    database->execute("ROLLBACK");
    // Closes the connection so that it holds neither a lock nor a handle on the files about to be
    // replaced.
    database.reset();
    // QFile::rename does not overwrite, so both names must be free. The rollback may already have
    // removed the journal, in which case removing it again does nothing.
    for (const QString &file : {path(), journal})
        QFile::remove(file);
    ASSERT_TRUE(QFile::rename(aside, path()));
    // SQLite finds a journal by its name, the database path plus "-journal", so the pair must be
    // renamed together.
    ASSERT_TRUE(QFile::rename(aside + "-journal", journal));
    const QByteArray before = LYReadTestFile(path());
    const QByteArray journalBefore = LYReadTestFile(journal);

    EXPECT_FALSE(read());
    EXPECT_EQ(error, (LYError{"local.lanye.manico-import", 24,
                              "Manico 配置正在更新，未能获取一致快照，请稍后重试。"}))
        << error.description.toStdString();
    EXPECT_EQ(LYReadTestFile(path()), before);
    EXPECT_EQ(LYReadTestFile(journal), journalBefore);

    sqlite3 *manico = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &manico), SQLITE_OK);
    // Opening a connection does not yet read the file. This first query makes SQLite notice the
    // hot journal and roll the file back, which it can do because the connection may write.
    EXPECT_EQ(sqlite3_exec(manico, "SELECT count(*) FROM ZACTION", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(manico);
    EXPECT_FALSE(QFileInfo::exists(journal)) << "rolled back by a connection that may write";
    EXPECT_TRUE(read()) << error.description.toStdString();
}

// Manico's store keeps its recent changes in a write-ahead log.
TEST_F(ManicoDatabaseTest, ReadsAWriteAheadLoggedDatabase) {
    // Switched before the action is added, so that row is written to the log. The fixture's
    // connection stays open during the read, because closing the last one would normally move the
    // log into the main file; a reader ignoring the log would miss fixture.app0.
    database->execute("PRAGMA journal_mode=WAL");
    database->addAction(manicoApplication(0));
    const std::optional<QJsonObject> configuration = read();
    ASSERT_TRUE(configuration) << error.description.toStdString();
    EXPECT_EQ(bundleIDs(*configuration), QStringList{"fixture.app0"});
}

// The program's engine copies on a real worker thread while main waits.
TEST(ManicoSnapshotThreadTest, CopiesOnARealQueue) {
    // Declared before the database, so it is destroyed after it: the connection closes before the
    // folder is deleted.
    QTemporaryDir folder;
    const QString file = folder.path() + "/Manico.sqlite";
    TestManicoDatabase database(file);
    database.addConfiguration(1, "测试配置", 2, "active");
    database.addAction(manicoApplication(0));
    SimBundles bundles;
    // Works without the fixture's simulated desktop: the bundle registry is the one service set
    // here, and the path is passed in directly.
    LYPlatformServices services;
    services.bundles = &bundles;
    LYInstallPlatform(services);
    LYError error;
    const std::optional<QJsonObject> configuration = LYReadManico(file, "active", 0, &error);
    // Comes before the ASSERT, which returns from the test on failure and would otherwise leave
    // the platform pointing at a destroyed registry.
    LYInstallPlatform({});
    ASSERT_TRUE(configuration) << error.description.toStdString();
    EXPECT_EQ(configuration->value("applications").toArray().size(), 1);
}
