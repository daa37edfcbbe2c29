/*
 * Tests how the engine keeps its layouts on disk: loading, saving, converting older schemas,
 * exporting and importing. Constructing a QYEngine on a path already loads the file and, for
 * schema 1 or 2, backs it up and rewrites it, so a test must put the file in place beforehand. A
 * file that cannot be used blocks the store, which then refuses to save until an import succeeds.
 * Failures are provoked with damaged bytes, invalid values or a file size limit, and the tests
 * then compare the bytes on disk, the files in the folder and the state in memory.
 */
#include "LayoutsFixtures.h"
#include "support/LYTestFiles.h"

#include "layouts/QYEngine.h"
#include "layouts/QYLayoutsDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace layouts_test;

namespace {

// Gives each test a temporary directory of its own. The data folder inside it does not exist until
// writeData or the engine creates it, which lets a test start without any store. Its non-ASCII
// name also takes such paths through loading and saving.
class EngineStore : public ::testing::Test {
  protected:
    QString folder() const { return dir.path() + "/岚页"; }
    QString dataFile() const { return folder() + "/layouts.json"; }
    QString other(const QString &name) const { return dir.path() + "/" + name; }
    void writeData(const QByteArray &bytes) const {
        QDir().mkpath(folder());
        LYWriteTestFile(dataFile(), bytes);
    }
    // Includes hidden files, so a leftover temporary file whose name starts with a dot is counted
    // too. Folders are not listed, and a missing folder gives an empty list.
    QStringList files(const QString &pattern) const {
        return QDir(folder()).entryList({pattern}, QDir::Files | QDir::Hidden);
    }
    static QByteArray compact(const QJsonObject &doc) {
        return QJsonDocument(doc).toJson(QJsonDocument::Compact);
    }

    // Removes the directory and its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

// Schema 1 or 2: two rules of one application (schema 1 only, which allows it)
// and a legacy action list.
QJsonObject legacyDocument(int schema) {
    QJsonArray rules{rule("A1", "com.example.a", schema >= 2), rule("B1", "com.example.b", schema >= 2)};
    // Put at index 1, the order becomes A1, A2, B1. A conversion that keeps the first rule of each
    // application must then drop A2 and leave A1, B1.
    if (schema == 1)
        rules.insert(1, rule("A2", "com.example.a", false));
    QJsonObject first = profile("P1", {display("display-1")}, rules);
    first.insert("actions", QJsonArray{QJsonObject{{"kind", "open"}}});
    return QJsonObject{
        {"schemaVersion", schema}, {"profiles", QJsonArray{first}}, {"settings", QJsonObject()}};
}

// Keeps the stored order, so a comparison also notices rules that were rearranged.
QStringList ruleIDs(const QJsonObject &profile) {
    QStringList out;
    for (const QJsonValue &rule : profile.value("windows").toArray())
        out << rule.toObject().value("id").toString();
    return out;
}

} // namespace

TEST_F(EngineStore, StartsWithDefaultsWithoutAFileAndTheFirstSaveCreatesIt) {
    QYEngine engine(dataFile());
    EXPECT_TRUE(engine.profiles().isEmpty());
    EXPECT_EQ(engine.settings(), QYDefaultSettings());
    EXPECT_FALSE(engine.loadBlocked());
    EXPECT_TRUE(engine.loadWarning().isEmpty());
    // Loading alone must not create anything; the file appears with the save below.
    EXPECT_FALSE(QFileInfo::exists(dataFile()));

    ASSERT_TRUE(engine.save(nullptr));
    EXPECT_EQ(parse(LYReadTestFile(dataFile())), engine.database());
    struct stat info {};
    // encodeName turns the folder's name into the bytes the file system uses, which the plain C
    // call needs.
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &info), 0);
    // The mask removes the file type bits from st_mode. What remains must be 0700: the owner has
    // full access, the group and others have none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(EngineStore, UnusableFileBlocksTheStoreAndKeepsItsBytes) {
    struct Case {
        const char *name;
        QByteArray bytes; // empty: a folder stands where the file should be
        QString reason;
    };
    const std::vector<Case> cases = {
        {"a lone brace", "{", "unterminated object"},
        // The validator's own full stop gives way to the warning's.
        {"an array", "[]", "配置根节点必须是对象"},
        {"an unknown schema", R"({"schemaVersion": 9, "profiles": [], "settings": {}})",
         "不支持的配置版本；需要 schemaVersion 1、2 或 3"},
        {"not a regular file", "", "是文件夹，不是普通文件"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left. The last case needs a folder at the path where an
        // earlier one wrote a file.
        QDir(folder()).removeRecursively();
        if (c.bytes.isEmpty())
            QDir().mkpath(dataFile());
        else
            writeData(c.bytes);

        QYEngine engine(dataFile());
        EXPECT_TRUE(engine.loadBlocked());
        // The warning names the path and the reason, so each kind of damage can be told apart by
        // its text.
        EXPECT_EQ(engine.loadWarning(),
                  QString("无法读取布局文件 %1：%2。原文件已保留；请先备份并导入有效配置。")
                      .arg(dataFile(), c.reason));
        EXPECT_TRUE(engine.profiles().isEmpty());
        EXPECT_EQ(engine.settings(), QYDefaultSettings());

        LYError error;
        EXPECT_FALSE(engine.save(&error));
        // The refusal repeats the load warning as its description, so a failed save tells the user
        // the original cause.
        EXPECT_EQ(error, (LYError{QYErrorDomain, 40, engine.loadWarning()}));
        // Exporting onto the data file would overwrite the damaged original just as a save would,
        // so it is refused with the same code.
        EXPECT_FALSE(engine.exportToURL(dataFile(), &error));
        EXPECT_EQ(error.code, 40);
        EXPECT_EQ(LYReadTestFile(dataFile()), c.bytes);
        // One file means that neither a backup nor a temporary file was added. In the folder case
        // the count is 0, because files() does not list folders.
        EXPECT_EQ(files("*").size(), c.bytes.isEmpty() ? 0 : 1);

        // Elsewhere the in-memory state is exported: no profiles, default settings.
        ASSERT_TRUE(engine.exportToURL(other("export.json"), &error));
        EXPECT_EQ(parse(LYReadTestFile(other("export.json"))),
                  (QJsonObject{
                      {"schemaVersion", 3}, {"profiles", QJsonArray()}, {"settings", QYDefaultSettings()}}));
    }
}

TEST_F(EngineStore, ExportCannotReachTheDamagedFileThroughALinkedFolder) {
    writeData("{");
    QYEngine engine(dataFile());
    ASSERT_TRUE(engine.loadBlocked());
    // The link is made after the engine has loaded, so the match with the data file has to be
    // found at the time of the export.
    ASSERT_TRUE(QFile::link(folder(), other("link")));
    // Two other spellings of the same file: one through the linked folder, one with dot segments.
    // No folder "sub" exists, so the second has to be recognised without following it on disk.
    for (const QString &spelling : {other("link/layouts.json"), folder() + "/./sub/../layouts.json"}) {
        SCOPED_TRACE(spelling.toStdString());
        LYError error;
        EXPECT_FALSE(engine.exportToURL(spelling, &error));
        EXPECT_EQ(error.code, 40);
    }
    EXPECT_EQ(LYReadTestFile(dataFile()), "{");
}

TEST_F(EngineStore, SchemaThreeKeepsUnknownKeysWhereTheyMayLiveAndDropsTheRest) {
    QJsonObject doc = document(3);
    QJsonObject first = doc.value("profiles").toArray().at(0).toObject();
    QJsonObject screen = display("display-1");
    // Along with pid, the launchAll hotkey and the top-level extra below, cgID is one of the keys
    // that must vanish. vendor, label, colour and futureSetting are just as unknown but have to
    // survive.
    screen.insert("cgID", 1);
    screen.insert("vendor", "acme");
    QJsonObject window = rule("R1", "com.example.a");
    window.insert("pid", 42);
    window.insert("label", "写作");
    first.insert("displays", QJsonArray{screen});
    first.insert("windows", QJsonArray{window});
    first.insert("colour", "blue");
    doc.insert("profiles", QJsonArray{first});
    doc.insert("settings",
               QJsonObject{
                   {"futureSetting", 7},
                   {"hotkeys", QJsonObject{{"restoreAll", QJsonObject{{"keyCode", 15}, {"modifiers", 4096}}},
                                           {"launchAll", QJsonObject{{"keyCode", 1}, {"modifiers", 256}}}}}});
    doc.insert("extra", true);
    writeData(compact(doc));

    QYEngine engine(dataFile());
    ASSERT_FALSE(engine.loadBlocked()) << engine.loadWarning().toStdString();
    EXPECT_TRUE(engine.loadWarning().isEmpty());
    // The file has no restoreDelay, so loading fills in the default and keeps the settings that
    // are present.
    EXPECT_EQ(engine.settings().value("restoreDelay"), 1.0);
    EXPECT_EQ(engine.settings().value("hotkeys").toObject().keys(), QStringList{"restoreAll"});
    // Schema 3 needs no conversion, so no migration backup is made.
    EXPECT_TRUE(files("layouts-before-no-actions-*").isEmpty());

    ASSERT_TRUE(engine.save(nullptr));
    const QJsonObject written = parse(LYReadTestFile(dataFile()));
    // keys() returns sorted names, so the comparison does not depend on the order in the file.
    EXPECT_EQ(written.keys(), (QStringList{"profiles", "schemaVersion", "settings"}));
    EXPECT_EQ(written.value("settings").toObject().value("futureSetting"), 7);
    const QJsonObject stored = written.value("profiles").toArray().at(0).toObject();
    EXPECT_EQ(stored.value("colour"), "blue");
    const QJsonObject storedDisplay = stored.value("displays").toArray().at(0).toObject();
    EXPECT_FALSE(storedDisplay.contains("cgID"));
    EXPECT_EQ(storedDisplay.value("vendor"), "acme");
    const QJsonObject storedRule = stored.value("windows").toArray().at(0).toObject();
    EXPECT_FALSE(storedRule.contains("pid"));
    EXPECT_EQ(storedRule.value("label"), "写作");
}

TEST_F(EngineStore, LegacySchemaIsConvertedAfterAByteExactBackup) {
    for (const int schema : {1, 2}) {
        SCOPED_TRACE(schema);
        QDir(folder()).removeRecursively();
        const QByteArray original = compact(legacyDocument(schema));
        writeData(original);

        // Construction alone performs the whole migration: backup, conversion and save. The checks
        // below read the disk without calling save.
        QYEngine engine(dataFile());
        EXPECT_FALSE(engine.loadBlocked());
        // Part of the backup's name is not known in advance, hence the search by pattern. Exactly
        // one match is required.
        const QStringList backups = files("layouts-before-no-actions-*.json");
        ASSERT_EQ(backups.size(), 1);
        const QString backup = folder() + "/" + backups.first();
        EXPECT_EQ(LYReadTestFile(backup), original);
        EXPECT_EQ(engine.loadWarning(),
                  QString("已升级布局格式并移除旧动作数据。原文件已完整备份在 %1，窗口布局与设置保留。")
                      .arg(backup));

        const QJsonObject written = parse(LYReadTestFile(dataFile()));
        EXPECT_EQ(written.value("schemaVersion"), 3);
        const QJsonObject stored = written.value("profiles").toArray().at(0).toObject();
        EXPECT_FALSE(stored.contains("actions"));
        // Both schemas end with the same rules. For schema 1 this means A2, the second rule of
        // com.example.a, was dropped; schema 2 had no duplicate to begin with.
        EXPECT_EQ(ruleIDs(stored), (QStringList{"A1", "B1"}));
        EXPECT_EQ(stored.value("windows").toArray().at(0).toObject().value("matchScope"), "application");
    }
}

// A migration whose process died between its backup and its write runs
// again at the next start; it keeps the backup that is already there instead
// of adding another full copy for every attempt.
TEST_F(EngineStore, MigrationRunAgainKeepsTheBackupItAlreadyMade) {
    const QByteArray original = compact(legacyDocument(1));
    writeData(original);
    const QString earlier = folder() + "/layouts-before-no-actions-0F3B3C5E-5E4B-4C1A-9D55-7A1C2B3D4E5F.json";
    LYWriteTestFile(earlier, original);
    // An older backup of other bytes is no reason to skip this one.
    LYWriteTestFile(folder() + "/layouts-before-no-actions-older.json", compact(legacyDocument(2)));

    QYEngine engine(dataFile());
    EXPECT_FALSE(engine.loadBlocked());
    // Two is the number placed there by hand, so no third copy was written.
    EXPECT_EQ(files("layouts-before-no-actions-*.json").size(), 2);
    // The warning must point to the earlier file with equal bytes, not to the older one that holds
    // something else.
    EXPECT_EQ(
        engine.loadWarning(),
        QString("已升级布局格式并移除旧动作数据。原文件已完整备份在 %1，窗口布局与设置保留。").arg(earlier));
    EXPECT_EQ(parse(LYReadTestFile(dataFile())).value("schemaVersion"), 3);
}

TEST_F(EngineStore, MigrationStopsBeforeConvertingWhenNoBackupCanBeMade) {
    const QByteArray original = compact(legacyDocument(1));
    writeData(original);
    // The optional lets the engine be constructed while the limit is in force and examined after
    // it has ended.
    std::optional<QYEngine> engine;
    {
        // Ten bytes are too few for the backup, so the migration fails at its first write.
        FileSizeLimit full(10);
        engine.emplace(dataFile());
    }
    EXPECT_TRUE(engine->loadBlocked());
    EXPECT_TRUE(engine->loadWarning().startsWith("无法备份旧布局，已停止转换和保存："))
        << engine->loadWarning().toStdString();
    EXPECT_EQ(LYReadTestFile(dataFile()), original);
    // The failed backup leaves no partial file that could later be mistaken for a complete one.
    EXPECT_EQ(files("*"), QStringList{"layouts.json"});
    // The profiles in memory are still unconverted: the second rule A2 and the actions are there,
    // matching the file on disk.
    const QJsonObject inMemory = engine->profiles().at(0).toObject();
    EXPECT_EQ(ruleIDs(inMemory), (QStringList{"A1", "A2", "B1"}));
    EXPECT_TRUE(inMemory.contains("actions"));
}

TEST_F(EngineStore, MigrationWhoseSaveFailsKeepsTheBackupAndBlocks) {
    const QByteArray original = compact(legacyDocument(2));
    writeData(original);
    std::optional<QYEngine> engine;
    {
        // Room for the backup, not for the larger pretty-printed document.
        FileSizeLimit full(original.size());
        engine.emplace(dataFile());
    }
    EXPECT_TRUE(engine->loadBlocked());
    EXPECT_TRUE(engine->loadWarning().startsWith("旧布局已备份，但转换保存失败："));
    EXPECT_TRUE(engine->loadWarning().endsWith("。请先解决保存问题。"));
    // The data file still holds schema 2 while the backup is complete, so nothing is lost
    // whichever of the two is used later.
    EXPECT_EQ(LYReadTestFile(dataFile()), original);
    const QStringList backups = files("layouts-before-no-actions-*.json");
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(LYReadTestFile(folder() + "/" + backups.first()), original);
}

TEST_F(EngineStore, FailedWriteKeepsThePreviousFileAndLeavesNoTemporaryFile) {
    QYEngine engine(dataFile());
    ASSERT_TRUE(engine.save(nullptr));
    const QByteArray before = LYReadTestFile(dataFile());
    // The extra profile makes the new document larger than the old one. With the limit set to the
    // old size, the write must fail partway.
    engine.profiles().append(document().value("profiles").toArray().at(0));
    LYError error;
    {
        FileSizeLimit full(before.size());
        EXPECT_FALSE(engine.save(&error));
    }
    EXPECT_FALSE(error.description.isEmpty());
    EXPECT_EQ(LYReadTestFile(dataFile()), before);
    EXPECT_EQ(files("*"), QStringList{"layouts.json"});
    EXPECT_EQ(engine.profiles().size(), 1); // save never changes the store
}

// Nothing is written that its reader would refuse: the data file is read
// back at the next launch, any other file by an import (at most 20 MB).
TEST_F(EngineStore, WritesItsReaderWouldRefuseAreRefused) {
    QYEngine engine(dataFile());
    // The character takes three bytes in UTF-8, so the note has 21,000,000 bytes against a limit
    // of 20 × 1024 × 1024 = 20,971,520. Counted in characters it would pass, so the check has to
    // use the encoded size.
    engine.settings().insert("note", QString(7'000'000, QChar(0x5C9A))); // 21 MB in UTF-8
    LYError error;
    EXPECT_FALSE(engine.exportToURL(other("export.json"), &error));
    EXPECT_EQ(error, (LYError{QYErrorDomain, 42,
                              QString("文件“%1”保存后将无法读回（超过 20971520 字节的读取上限），未保存。")
                                  .arg(other("export.json"))}));
    EXPECT_FALSE(QFileInfo::exists(other("export.json")));
    // The same content may go to the data file, because the limit for imports does not apply when
    // the store itself is loaded.
    EXPECT_TRUE(engine.save(&error)) << error.description.toStdString();
}

TEST_F(EngineStore, InvalidStoreNeverReachesTheDisk) {
    QYEngine engine(dataFile());
    // settings() gives direct access to the state in memory, so a bad value is not noticed until
    // save validates the document.
    engine.settings().insert("restoreDelay", 99);
    LYError error;
    EXPECT_FALSE(engine.save(&error));
    EXPECT_EQ(error.code, 71);
    // Validation comes before writing, so a refused first save does not create the file.
    EXPECT_FALSE(QFileInfo::exists(dataFile()));
}

TEST_F(EngineStore, ExportThenImportRoundTripsTheDocument) {
    // The source has its own data path, so nothing it does can touch the file of the target. It is
    // never saved; the export takes the state in memory.
    QYEngine source(other("source/layouts.json"));
    source.profiles() = document().value("profiles").toArray();
    source.settings().insert("restoreDelay", 2.5);
    source.settings().insert("excludedApplications", QJsonArray{"com.example.z"});
    source.settings().insert("hotkeys",
                             QJsonObject{{"menu", QJsonObject{{"keyCode", 46}, {"modifiers", 2304}}}});
    // The exports folder does not exist yet, so the export has to create it.
    ASSERT_TRUE(source.exportToURL(other("exports/layouts-export.json"), nullptr));

    QYEngine target(dataFile());
    LYError error;
    ASSERT_TRUE(target.importFromURL(other("exports/layouts-export.json"), &error))
        << error.description.toStdString();
    EXPECT_EQ(target.database(), source.database());
    // A second engine on the same path reads the file again, which proves that the import was
    // saved and not just held in memory.
    EXPECT_EQ(QYEngine(dataFile()).database(), source.database());
    EXPECT_TRUE(files("layouts-backup-*").isEmpty()); // there was no data file to keep
}

TEST_F(EngineStore, ImportAcceptsTwentyMebibytesAndRefusesOneByteMore) {
    writeData(compact(document()));
    const QByteArray before = LYReadTestFile(dataFile());
    QByteArray exact = compact(document());
    // JSON allows white space after the document, so padding sets the exact size without changing
    // the content. One more space makes 20971521 bytes, the smallest size that is refused.
    exact.append(QByteArray(20971520 - exact.size(), ' '));
    LYWriteTestFile(other("exact.json"), exact);
    LYWriteTestFile(other("over.json"), exact + " ");

    QYEngine engine(dataFile());
    LYError error;
    // The refused file comes first, since a successful import replaces the data file and the
    // comparison with the earlier bytes would no longer hold.
    EXPECT_FALSE(engine.importFromURL(other("over.json"), &error));
    EXPECT_EQ(error, (LYError{QYErrorDomain, 41, "配置文件超过 20 MB，无法导入。"}));
    EXPECT_EQ(LYReadTestFile(dataFile()), before);
    EXPECT_TRUE(files("layouts-backup-*").isEmpty());

    EXPECT_TRUE(engine.importFromURL(other("exact.json"), &error)) << error.description.toStdString();
}

TEST_F(EngineStore, ImportIsTheWayOutOfTheBlockedState) {
    writeData("{");
    QYEngine engine(dataFile());
    ASSERT_TRUE(engine.loadBlocked());
    LYWriteTestFile(other("good.json"), compact(document()));

    ASSERT_TRUE(engine.importFromURL(other("good.json"), nullptr));
    EXPECT_FALSE(engine.loadBlocked());
    EXPECT_TRUE(engine.loadWarning().isEmpty());
    const QStringList backups = files("layouts-backup-*.json");
    ASSERT_EQ(backups.size(), 1);
    // The damaged bytes are kept as a backup before the import replaces them, so they can still be
    // repaired by hand.
    EXPECT_EQ(LYReadTestFile(folder() + "/" + backups.first()), "{");
    EXPECT_EQ(parse(LYReadTestFile(dataFile())), engine.database());
    // Saving works again, which shows that the block itself is gone and not just its warning.
    EXPECT_TRUE(engine.save(nullptr));
}

TEST_F(EngineStore, ImportKeepsThisMachinesAutomaticRestoreSwitches) {
    QYEngine engine(dataFile());
    // Differs from the imported true, so the check below can tell whose value won. Saving it also
    // creates the data file that the import then backs up.
    engine.settings().insert("autoRestore", 0);
    ASSERT_TRUE(engine.save(nullptr));
    QJsonObject imported = document();
    imported.insert("settings", QJsonObject{{"autoRestore", true},
                                            {"restoreOnLaunch", false},
                                            {"restoreDelay", 5},
                                            {"excludedApplications", QJsonArray{"com.example.x"}}});
    LYWriteTestFile(other("import.json"), compact(imported));

    ASSERT_TRUE(engine.importFromURL(other("import.json"), nullptr));
    EXPECT_EQ(engine.settings().value("autoRestore"), 0);
    // This machine never set restoreOnLaunch, so its default true stands against the imported
    // false. The delay and the excluded applications do come from the import.
    EXPECT_EQ(engine.settings().value("restoreOnLaunch"), true);
    EXPECT_EQ(engine.settings().value("restoreDelay"), 5);
    EXPECT_EQ(engine.settings().value("excludedApplications"), QJsonArray{"com.example.x"});
    EXPECT_EQ(files("layouts-backup-*.json").size(), 1);
}

TEST_F(EngineStore, FailedImportChangesNothing) {
    writeData(compact(document()));
    const QByteArray before = LYReadTestFile(dataFile());
    QYEngine engine(dataFile());
    const QJsonObject database = engine.database();

    QJsonObject invalid = legacyDocument(2);
    QJsonObject first = invalid.value("profiles").toArray().at(0).toObject();
    // Two rules for one application are allowed in schema 1 but not in schema 2, so validation
    // refuses the document with code 78.
    first.insert("windows", QJsonArray{rule("A1", "com.example.a"), rule("A2", "com.example.a")});
    invalid.insert("profiles", QJsonArray{first});
    LYWriteTestFile(other("invalid.json"), compact(invalid));
    LYWriteTestFile(other("broken.json"), "{\"schemaVersion\": ");

    struct Case {
        QString file;
        int code;
    };
    // Code 78 comes from the validator. Broken JSON and a missing file leave the code at 0, so a
    // caller has to rely on the return value and the description.
    for (const Case &c :
         {Case{other("invalid.json"), 78}, Case{other("broken.json"), 0}, Case{other("absent.json"), 0}}) {
        SCOPED_TRACE(c.file.toStdString());
        LYError error;
        EXPECT_FALSE(engine.importFromURL(c.file, &error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_FALSE(error.description.isEmpty());
        // Memory, data file and backups are checked after each failure: a file has to be read and
        // validated before the import changes anything.
        EXPECT_EQ(engine.database(), database);
        EXPECT_EQ(LYReadTestFile(dataFile()), before);
        EXPECT_TRUE(files("layouts-backup-*").isEmpty());
    }
}
