#include "ManicoFixtures.h"
#include "appswitcher/LYReadManico.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "base/LYJsonFile.h"
#include "base/LYPaths.h"
#include "platform/host/HostTestEnvironment.h"
#include "support/LYRawPropertyList.h"
#include "support/LYTestFiles.h"
#include "support/LYTestHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// `lanye --import-manico` as a user runs it: the built program against a
// private home holding Manico's database and preferences.
namespace {

// Manico's preferences domain as a property-list file copied from a Mac.
QByteArray manicoPreferences(const QString &identifier, quint64 activation) {
    plist_t domain = plist_new_dict();
    plist_dict_set_item(domain, "running-configuration-id",
                        plist_new_string(identifier.toUtf8().constData()));
    plist_dict_set_item(domain, "activate-hotkey", plist_new_uint(activation));
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(domain, &xml, &length);
    const QByteArray bytes(xml, qsizetype(length));
    std::free(xml);
    plist_free(domain);
    return bytes;
}

class ManicoCommandLineTest : public ::testing::Test {
  protected:
    ManicoCommandLineTest() {
        LYWriteTestFile(preferencesPath(), manicoPreferences("active", 0x1C0000));
        QDir().mkpath(QFileInfo(LYManicoDatabasePath()).path());
        database = std::make_unique<TestManicoDatabase>(LYManicoDatabasePath());
        database->addConfiguration(1, "测试配置", 2, "active");
        database->addAction(manicoApplication(0, 1));
        database->addAction(manicoApplication(10, 2, 0x180000));
        QJsonObject before = LYDefaultSwitcherSettings();
        before["delay"] = 0.5;
        LYWriteTestFile(storePath(), LYPrettyJson(before));
    }

    struct Outcome {
        int status = -1;
        QByteArray out;
        QByteArray err;
        bool crashed = false; // ended by a signal
    };
    // childSetup runs in the child before the program starts.
    Outcome runImport(const std::function<void()> &childSetup = {},
                      const QString &program = LYProgramPath()) const {
        QProcess process;
        process.setProcessEnvironment(environment.processEnvironment());
        if (childSetup)
            process.setChildProcessModifier(childSetup);
        process.start(program, {"--import-manico"});
        if (!process.waitForFinished(60'000)) {
            ADD_FAILURE() << "the import did not finish";
            process.kill();
            process.waitForFinished();
        }
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError(),
                process.exitStatus() == QProcess::CrashExit};
    }

    // The import refuses with text and leaves the store as it was, backup-free.
    void expectRefused(const QByteArray &text) const {
        const QByteArray before = LYReadTestFile(storePath());
        const Outcome outcome = runImport();
        EXPECT_EQ(outcome.out, "{\n    \"imported\": false,\n    \"error\": \"" + text + "\"\n}");
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(LYReadTestFile(storePath()), before);
        EXPECT_TRUE(backups().isEmpty());
    }

    // Root reads and writes anywhere: as root the program runs as another
    // user, who owns the test's home and a copy of the program there (the
    // build may lie where only root may enter).
    struct Runner {
        QString program = LYProgramPath();
        std::function<void()> childSetup;
    };
    Runner notAsRoot() const {
        Runner runner;
        if (::geteuid() != 0)
            return runner;
        runner.program = LYCopyProgram(environment.root() + "/program");
        EXPECT_EQ(QProcess::execute("chown", {"-R", "65534:65534", environment.root()}), 0);
        runner.childSetup = [] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(126);
        };
        return runner;
    }

    // One way per case to make the file at path, and the text the import
    // refuses it with; the store is never touched. A connection a case opened
    // to the database is closed before the next.
    struct FileCase {
        const char *name;
        std::function<void()> make;
        QString text;
    };
    void expectEachRefused(const QString &path, const std::vector<FileCase> &cases) {
        const QByteArray file = QFile::encodeName(path);
        const Runner runner = notAsRoot(); // mode 000 is no bar to root
        const QByteArray before = LYReadTestFile(storePath());
        for (const FileCase &c : cases) {
            SCOPED_TRACE(c.name);
            database.reset();
            QDir(path).removeRecursively();
            QFile::remove(path);
            QFile::remove(path + ".loop");
            c.make();
            if (runner.childSetup)
                ::lchown(file.constData(), 65534, 65534);
            const Outcome outcome = runImport(runner.childSetup, runner.program);
            EXPECT_EQ(QJsonDocument::fromJson(outcome.out)["error"].toString().toStdString(),
                      c.text.toStdString());
            EXPECT_EQ(outcome.err, "");
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(LYReadTestFile(storePath()), before);
            EXPECT_TRUE(backups().isEmpty());
        }
    }
    // The refusal of a file of Manico's that is there but cannot be used.
    static QString unusable(const QString &path, const QString &cause) {
        return QStringLiteral("无法读取文件“%1”：%2。未导入 Manico 配置。").arg(path, cause);
    }
    static void makeLinkLoop(const QString &path) {
        QFile::link(path + ".loop", path);
        QFile::link(path, path + ".loop");
    }

    static QString storePath() { return LYDataFile("switcher.json"); }
    static QString preferencesPath() { return LYPreferencesFolder() + "/im.manico.Manico.plist"; }
    static QStringList backups() {
        return QDir(LYDataFolder()).entryList({"switcher-before-manico-*.json"}, QDir::Files);
    }

    HostTestEnvironment environment; // first: the paths below follow it
    std::unique_ptr<TestManicoDatabase> database;
};

TEST_F(ManicoCommandLineTest, ImportsTheActiveConfigurationAndKeepsTheOldBytes) {
    const QByteArray before = LYReadTestFile(storePath());
    const Outcome outcome = runImport();
    EXPECT_EQ(outcome.out, "{\n    \"imported\": true\n}");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);

    const QJsonObject settings = QJsonDocument::fromJson(LYReadTestFile(storePath())).object();
    const QJsonArray applications = settings["applications"].toArray();
    ASSERT_EQ(applications.size(), 2);
    EXPECT_EQ(applications[0]["bundleID"], "fixture.app0");
    EXPECT_EQ(applications[0]["key"], LYImportKeyCodes().values().at(0));
    EXPECT_EQ(applications[0]["shortcutModifiers"].toInteger(), 0x100000);
    EXPECT_EQ(applications[1]["bundleID"], "fixture.app10");
    EXPECT_EQ(applications[1]["key"], LYImportKeyCodes().values().at(10));
    EXPECT_EQ(applications[1]["shortcutModifiers"].toInteger(), 0x180000);
    EXPECT_EQ(settings["mode"].toInt(), LYModeCustom);
    EXPECT_EQ(settings["combination"].toInt(), 4) << "Control-Option-Command";
    EXPECT_EQ(settings["delay"].toDouble(), 0.5) << "kept";
    EXPECT_EQ(settings["manicoImport"]["name"], "测试配置");
    EXPECT_EQ(settings["manicoImport"]["warnings"].toArray().size(), 2)
        << "neither application is installed here";

    const QStringList saved = backups();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(LYReadTestFile(LYDataFile(saved.first())), before);
}

// Manico's files copied elsewhere and linked into place, as a user may keep
// them: a link to a regular file is read as that file, for the database as
// for the preferences, and neither is changed.
TEST_F(ManicoCommandLineTest, ImportsThroughSymbolicLinksToBothFiles) {
    database.reset();
    const QString elsewhere = environment.root() + "/copied-from-the-mac";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    for (const QString &path : {LYManicoDatabasePath(), preferencesPath()}) {
        const QString target = elsewhere + "/" + QFileInfo(path).fileName();
        ASSERT_TRUE(QFile::rename(path, target));
        ASSERT_TRUE(QFile::link(target, path));
    }
    const QByteArray databaseBytes = LYReadTestFile(LYManicoDatabasePath());
    const QByteArray preferencesBytes = LYReadTestFile(preferencesPath());

    const Outcome outcome = runImport();
    EXPECT_EQ(outcome.out, "{\n    \"imported\": true\n}");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    const QJsonObject settings = QJsonDocument::fromJson(LYReadTestFile(storePath())).object();
    EXPECT_EQ(settings["applications"].toArray().size(), 2);
    EXPECT_EQ(LYReadTestFile(LYManicoDatabasePath()), databaseBytes);
    EXPECT_EQ(LYReadTestFile(preferencesPath()), preferencesBytes);
    EXPECT_TRUE(QFileInfo(LYManicoDatabasePath()).isSymLink());
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2)
        << "no journal or other file beside the database";
}

TEST_F(ManicoCommandLineTest, RefusedConfigurationLeavesTheStoreAlone) {
    TestManicoDatabase::Action script = manicoApplication(1, 3);
    script.type = 1;
    database->addAction(script);
    expectRefused("Manico 当前配置含有非应用动作，未导入，以免丢失该动作。");
}

// The system ends a process that writes beyond its file size limit at once,
// as kill -9 would: here while it writes the backup of a store larger than
// that limit. No file under a backup's name may be left half written, and
// the next start clears what the write left.
TEST_F(ManicoCommandLineTest, BackupCutShortLeavesNoBackupAndTheNextStartClearsItsRemains) {
    QJsonObject padded = LYDefaultSwitcherSettings();
    padded["laterVersionKey"] = QString(20'000, 'x');
    LYWriteTestFile(storePath(), LYPrettyJson(padded));
    const QByteArray before = LYReadTestFile(storePath());
    const auto remains = [] {
        QStringList names;
        for (const QString &name : QDir(LYDataFolder()).entryList(QDir::Files | QDir::Hidden))
            if (name.startsWith('.') && name != ".instance.lock")
                names << name;
        return names;
    };

    const Outcome cut = runImport([] {
        const rlimit limit{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_TRUE(cut.crashed) << cut.err.toStdString();
    EXPECT_TRUE(backups().isEmpty()) << backups().join(' ').toStdString();
    EXPECT_EQ(remains().size(), 1) << "the cut-short temporary copy";
    EXPECT_EQ(LYReadTestFile(storePath()), before);

    EXPECT_EQ(runImport().status, 0);
    EXPECT_TRUE(remains().isEmpty()) << remains().join(' ').toStdString();
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(LYReadTestFile(LYDataFile(backups().first())), before);
}

// A view that never ends, in place of the configurations, used to keep the
// import running, and filling the disk, for as long as it was let be.
TEST_F(ManicoCommandLineTest, ViewInPlaceOfATableIsRefusedAndTheLockGivenBack) {
    database->execute("DROP TABLE ZCONFIGURATION; CREATE VIEW ZCONFIGURATION AS WITH RECURSIVE"
                      " c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)"
                      " SELECT x AS Z_PK, 'n' AS ZNAME, 2 AS ZMODE, 'active' AS ZIDENTIFIER FROM c");
    expectRefused("当前 Manico 数据库结构不支持，未导入。");

    const int lock = ::open(QFile::encodeName(LYDataFile(".instance.lock")).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    ::close(lock);
}

// A data folder the user made read-only stays read-only: the start takes
// permissions away but never adds one, and the import says plainly which
// file it cannot write and why.
TEST_F(ManicoCommandLineTest, AReadOnlyDataFolderStaysSoAndTheImportSaysWhatItCannotWrite) {
    // The lock file is there from an earlier start.
    LYWriteTestFile(LYDataFile(".instance.lock"), "");
    const Runner runner = notAsRoot();
    const QByteArray before = LYReadTestFile(storePath());
    const QByteArray folder = QFile::encodeName(LYDataFolder());
    ASSERT_EQ(::chmod(folder.constData(), 0500), 0);
    const Outcome outcome = runImport(runner.childSetup, runner.program);
    struct stat info {};
    ::stat(folder.constData(), &info);
    ::chmod(folder.constData(), 0700);

    EXPECT_EQ(info.st_mode & 07777, 0500u);
    EXPECT_EQ(outcome.status, 1) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.out.contains("\"error\": \"无法写入文件“" + folder + "/switcher-before-manico-"))
        << outcome.out.toStdString();
    EXPECT_TRUE(outcome.out.endsWith(".json”：权限不足\"\n}")) << outcome.out.toStdString();
    EXPECT_EQ(LYReadTestFile(storePath()), before);
    EXPECT_TRUE(backups().isEmpty());
}

// Manico's preferences file there but unreadable is named with its cause,
// not taken for no configuration; no file, or one without an active
// configuration, keeps the plain answer. The store is never touched.
TEST_F(ManicoCommandLineTest, UnreadablePreferencesAreNamedWithTheirCause) {
    const QString path = preferencesPath();
    const QByteArray file = QFile::encodeName(path);
    const QByteArray valid = manicoPreferences("active", 0x1C0000);
    const auto write = [&](const QByteArray &bytes) { LYWriteTestFile(path, bytes); };
    const auto cause = [&](const QString &words) { return unusable(path, words); };
    const QString notFound = "没有找到 Manico 当前启用的配置。";
    const QString notADictionary = cause("不是顶层为字典的属性列表");
    expectEachRefused(
        path,
        {
            {"no file", [&] {}, notFound},
            {"no active configuration",
             [&] {
                 write("<plist><dict><key>activate-hotkey</key><integer>1835008</integer></dict></plist>");
             },
             notFound},
            {"mode 000",
             [&] {
                 write(valid);
                 ::chmod(file.constData(), 0);
             },
             cause("权限不足")},
            {"empty", [&] { write(""); }, cause("文件是空的")},
            {"nested too deep", [&] { write(LYNestedXmlArrays(200)); }, cause("属性列表嵌套超过 32 层")},
            {"holding a cycle",
             [&] {
                 LYRawPropertyList list;
                 const uint64_t loop = list.array({0});
                 list.members(loop)[0] = loop;
                 write(list.bytes(list.entry("running-configuration-id", loop)));
             },
             cause("属性列表的引用构成循环")},
            {"garbage", [&] { write("\x01\x02 not a property list \xff"); }, notADictionary},
            {"truncated", [&] { write(valid.left(valid.size() / 2)); }, notADictionary},
            {"broken XML", [&] { write(QByteArray(valid).replace("</dict>", "</array>")); }, notADictionary},
            {"array at the root",
             [&] { write("<plist version=\"1.0\"><array><string>a</string></array></plist>"); },
             notADictionary},
            {"folder", [&] { QDir().mkpath(path); }, cause("是文件夹，不是普通文件")},
            {"FIFO", [&] { ::mkfifo(file.constData(), 0600); }, cause("是命名管道（FIFO），不是普通文件")},
            {"link loop", [&] { makeLinkLoop(path); }, cause("符号链接层数过多")},
            {"over 16 MiB", [&] { write(QByteArray(16 * 1024 * 1024 + 1, ' ')); }, cause("文件过大")},
        });
}

// Manico's database there but unusable is named with its cause, as the
// preferences file is. Only a database another process holds locked is being
// updated, and only a missing one is not found. The store is never touched.
TEST_F(ManicoCommandLineTest, UnusableDatabaseIsNamedWithItsCause) {
    const QString path = LYManicoDatabasePath();
    const QByteArray file = QFile::encodeName(path);
    const auto write = [&](const QByteArray &bytes) { LYWriteTestFile(path, bytes); };
    const auto cause = [&](const QString &words) { return unusable(path, words); };
    const auto fill = [&] {
        database = std::make_unique<TestManicoDatabase>(path);
        database->addConfiguration(1, "测试配置", 2, "active");
        database->addAction(manicoApplication(0, 1));
    };
    const QByteArray random = randomBytes();
    expectEachRefused(path, {
                                {"missing", [] {}, "本机未找到 Manico 配置数据库。"},
                                {"random bytes", [&] { write(random); }, cause("不是 SQLite 数据库")},
                                {"garbage header", [&] { write(QByteArray("SQLite format 3", 16) + random); },
                                 cause("不是 SQLite 数据库")},
                                {"folder", [&] { QDir().mkpath(path); }, cause("是文件夹，不是普通文件")},
                                {"FIFO", [&] { ::mkfifo(file.constData(), 0600); },
                                 cause("是命名管道（FIFO），不是普通文件")},
                                {"link loop", [&] { makeLinkLoop(path); }, cause("符号链接层数过多")},
                                {"link to a folder",
                                 [&] {
                                     QDir().mkpath(path + ".folder");
                                     QFile::link(path + ".folder", path);
                                 },
                                 cause("是符号链接，不是普通文件")},
                                {"mode 000",
                                 [&] {
                                     fill();
                                     ::chmod(file.constData(), 0);
                                 },
                                 cause("权限不足")},
                                {"held locked by Manico",
                                 [&] {
                                     fill();
                                     database->execute("BEGIN EXCLUSIVE");
                                 },
                                 "Manico 配置正在更新，未能获取一致快照，请稍后重试。"},
                            });
}

} // namespace
