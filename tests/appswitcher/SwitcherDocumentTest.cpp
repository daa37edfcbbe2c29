/*
 * Checks the rules for the switcher's settings document and the store that keeps it on disk. The
 * first test changes a default document one way at a time and asks LYValid about it. The store
 * tests write a file, build a store on its path and look at the settings in force, the blocked
 * flag and the warning. A store reads its file on construction, so a second store on the same path
 * shows what really reached the disk. A refused save must leave both the file and the settings in
 * memory as they were.
 */
#include "AppSwitcherFixture.h"
#include "support/LYTestFiles.h"

#include "appswitcher/LYSwitcherDocument.h"
#include "appswitcher/LYSwitcherStore.h"
#include "base/LYJsonFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <functional>

namespace {

// The other keys keep their defaults, so the application list alone decides whether the result is
// valid.
QJsonObject withApplications(const QJsonArray &applications) {
    QJsonObject document = LYDefaultSwitcherSettings();
    document["applications"] = applications;
    return document;
}

QJsonObject app(const QString &bundleID, const QString &key) {
    return AppSwitcherFixture::application(bundleID, key);
}

// The entry is valid before the field is replaced, so a refusal comes from that one value.
QJsonObject appWith(const QString &field, const QJsonValue &value) {
    QJsonObject entry = app("test.one", "A");
    entry[field] = value;
    return entry;
}

// One row of the table: change edits a fresh default document in place, and valid is the answer
// expected afterwards. The name is printed on failure, as the rows share one expectation.
struct ValidityCase {
    const char *name;
    std::function<void(QJsonObject &)> change;
    bool valid;
};

} // namespace

TEST(SwitcherDocument, ValidAcceptsExactlyWhatTheDocumentAllows) {
    // These helpers return closures that hold their values by copy, because they run later, in the
    // loop below the table.
    const auto set = [](const char *key, QJsonValue value) {
        return [key, value](QJsonObject &d) { d[key] = value; };
    };
    const auto apps = [](QJsonArray list) { return [list](QJsonObject &d) { d["applications"] = list; }; };
    const auto remove = [](const char *key) { return [key](QJsonObject &d) { d.remove(key); }; };
    QJsonArray thirtySeven;
    for (int i = 0; i < 37; ++i)
        thirtySeven.append(app(QString("app%1").arg(i), "1"));

    // Rows come in pairs around a limit where there is one: delay 1.5 passes and 1.5000001 does
    // not, combination 4 passes and 5 does not. For shortcutModifiers, 0x1E0000 is the four
    // accepted bits together (0x100000 + 0x80000 + 0x40000 + 0x20000); zero, a bit outside them, a
    // fraction, a negative number and one too large for an integer are refused.
    const ValidityCase cases[] = {
        {"default", [](QJsonObject &) {}, true},
        {"unknown keys are kept unchecked", set("futureKey", QJsonArray{1, "x"}), true},
        {"Booleans as 1 and 0",
         [](QJsonObject &d) {
             // Numbers count as Booleans when they are exactly 1 or 0, whether written as an
             // integer or a double.
             d["enabled"] = 1;
             d["hideFrontmost"] = 0.0;
         },
         true},
        {"enabled 2", set("enabled", 2), false},
        {"enabled as text", set("enabled", "true"), false},
        {"directShortcutsEnabled yes", set("directShortcutsEnabled", "yes"), false},
        {"directShortcutsEnabled 1", set("directShortcutsEnabled", 1), true},
        {"schemaVersion 2", set("schemaVersion", 2), false},
        {"schemaVersion true", set("schemaVersion", true), false},
        {"required key missing", remove("combination"), false},
        {"delay -1", set("delay", -1), false},
        {"delay 1.5", set("delay", 1.5), true},
        {"delay above 1.5", set("delay", 1.5000001), false},
        {"mode 1.5", set("mode", 1.5), false},
        {"mode 3", set("mode", 3), false},
        {"combination 4", set("combination", 4), true},
        {"combination 5", set("combination", 5), false},
        {"applications null", set("applications", QJsonValue::Null), false},
        {"37 applications", apps(thirtySeven), false},
        {"one entry", apps({app("test.one", "A")}), true},
        {"two entries share a key", apps({app("test.one", "A"), app("test.two", "A")}), false},
        {"two entries, two keys", apps({app("test.one", "A"), app("test.two", "B")}), true},
        {"two entries share a bundle", apps({app("test.one", "A"), app("test.one", "B")}), false},
        {"entry not an object", apps({"test.one"}), false},
        {"key lower case", apps({app("test.one", "a")}), false},
        {"key two characters", apps({app("test.one", "AA")}), false},
        {"empty name", apps({appWith("name", "")}), false},
        {"path not an app", apps({appWith("path", "/tmp/not-an-app")}), false},
        {"relative path", apps({appWith("path", "Test.app")}), false},
        {"extension in capitals", apps({appWith("path", "/Applications/Test.APP")}), true},
        {"shortcutModifiers Command", apps({appWith("shortcutModifiers", 1048576)}), true},
        {"shortcutModifiers all four", apps({appWith("shortcutModifiers", 0x1E0000)}), true},
        {"shortcutModifiers object", apps({appWith("shortcutModifiers", QJsonObject())}), false},
        {"shortcutModifiers fraction", apps({appWith("shortcutModifiers", 1048576.5)}), false},
        {"shortcutModifiers true", apps({appWith("shortcutModifiers", true)}), false},
        {"shortcutModifiers 0", apps({appWith("shortcutModifiers", 0)}), false},
        {"shortcutModifiers Function", apps({appWith("shortcutModifiers", 8388608)}), false},
        {"shortcutModifiers negative", apps({appWith("shortcutModifiers", -1048576)}), false},
        {"shortcutModifiers huge", apps({appWith("shortcutModifiers", 1e300)}), false},
        {"keyCode and sourceBundleID unchecked",
         [](QJsonObject &d) {
             // Text for keyCode and a number for sourceBundleID still pass, so code reading these
             // two fields can't rely on their type.
             QJsonObject entry = appWith("keyCode", "x");
             entry["sourceBundleID"] = 5;
             d["applications"] = QJsonArray{entry};
         },
         true},
        {"override", set("keyOverrides", QJsonObject{{"wechat", "A"}}), true},
        {"override key twice", set("keyOverrides", QJsonObject{{"chrome", "1"}, {"wechat", "1"}}), false},
        {"override two characters", set("keyOverrides", QJsonObject{{"wechat", "AA"}}), false},
        {"override for empty bundle", set("keyOverrides", QJsonObject{{"", "A"}}), false},
        {"overrides not an object", set("keyOverrides", QJsonArray()), false},
        {"manicoImport text", set("manicoImport", "broken"), false},
        {"manicoImport numeric name", set("manicoImport", QJsonObject{{"name", 123}}), false},
        {"manicoImport numeric warning", set("manicoImport", QJsonObject{{"warnings", QJsonArray{123}}}),
         false},
        {"manicoImport record",
         set("manicoImport",
             QJsonObject{{"name", "M"}, {"identifier", "i"}, {"date", "any"}, {"warnings", QJsonArray{"w"}}}),
         true},
    };
    for (const ValidityCase &c : cases) {
        // A new document for each row keeps one row's change from reaching the next.
        QJsonObject document = LYDefaultSwitcherSettings();
        c.change(document);
        EXPECT_EQ(LYValid(document), c.valid) << c.name;
    }
    // A valid document inside an array is still refused: the top level has to be the object
    // itself.
    EXPECT_FALSE(LYValid(QJsonArray{LYDefaultSwitcherSettings()}));
    EXPECT_FALSE(LYValid(QJsonValue()));
}

class SwitcherStoreTest : public AppSwitcherFixture {
  protected:
    QString path() const { return LYDataFile("switcher.json"); }
    void writeFile(const QByteArray &bytes) { LYWriteTestFile(path(), bytes); }
};

TEST_F(SwitcherStoreTest, EveryKeyRoundTripsThroughAFreshFolder) {
    QJsonObject full = withApplications({
        QJsonObject{{"bundleID", "com.tencent.xinWeChat"},
                    {"key", "W"},
                    {"name", "微信"},
                    {"path", "/Applications/WeChat.app"},
                    {"shortcutModifiers", 0x180000},
                    {"keyCode", 13},
                    {"sourceBundleID", "com.tencent.WeChat"}},
        app("test.two", "2"),
    });
    // QJsonValue tells 0 from false, so the comparison at the end also shows that these numbers
    // come back as numbers and are not turned into Booleans.
    full["enabled"] = 0;
    full["hideFrontmost"] = 1;
    // A fraction with many digits shows that writing and reading don't round the delay.
    full["delay"] = 0.20095703125;
    full["mode"] = 2;
    full["combination"] = 3;
    full["directShortcutsEnabled"] = true;
    full["keyOverrides"] = QJsonObject{{"wechat", "A"}};
    full["manicoImport"] = QJsonObject{
        {"name", "默认"}, {"identifier", "X-1"}, {"date", 1.7e9}, {"warnings", QJsonArray{"未找到“Foo”"}}};
    // A key this code doesn't know must survive loading, nested content included, or saving would
    // lose it.
    full["laterVersionKey"] = QJsonObject{{"nested", QJsonArray{1, 2}}};

    LYError error;
    // With the folder absent beforehand, a successful write proves that LYWrite creates it.
    ASSERT_FALSE(QDir(LYDataFolder()).exists());
    ASSERT_TRUE(LYWrite(full, path(), false, &error)) << error.description.toStdString();

    const LYSwitcherStore store(path());
    EXPECT_FALSE(store.loadBlocked());
    EXPECT_TRUE(store.loadWarning().isNull());
    EXPECT_EQ(store.settings(), full);
}

TEST_F(SwitcherStoreTest, MissingFileGivesDefaultsAndSavesCreateTheFolder) {
    LYSwitcherStore store(path());
    // A missing file is an ordinary first start, unlike a damaged one: saving stays possible.
    EXPECT_FALSE(store.loadBlocked());
    EXPECT_EQ(store.settings(), LYDefaultSwitcherSettings());

    LYError error;
    ASSERT_TRUE(store.save(LYDefaultSwitcherSettings(), &error));
    // A second store reads the file again, so this checks the disk and not the first store's
    // memory.
    EXPECT_EQ(LYSwitcherStore(path()).settings(), LYDefaultSwitcherSettings());
}

TEST_F(SwitcherStoreTest, DamagedFileBlocksSavingAndKeepsItsBytes) {
    QByteArray oversized = "{\"schemaVersion\":1,\"enabled\":true,\"hideFrontmost\":true,\"delay\":0.18,"
                           "\"mode\":0,\"combination\":0,\"applications\":[]}";
    // Pads to 1048577 bytes, one over the limit. Trailing spaces are legal JSON, so size is the
    // sole reason to refuse this file.
    oversized.append(QByteArray(1048577 - oversized.size(), ' '));
    const std::pair<const char *, QByteArray> damaged[] = {
        {"not JSON", "{ broken settings"},
        {"fails validation", "{\"schemaVersion\": 2}"},
        {"not an object", "[1, 2]"},
        {"valid but larger than 1 MiB", oversized},
    };
    for (const auto &[name, bytes] : damaged) {
        writeFile(bytes);
        LYSwitcherStore store(path());
        EXPECT_TRUE(store.loadBlocked()) << name;
        // Switching is off after a blocked load even where the file says otherwise: the oversized
        // document has enabled set to true.
        EXPECT_EQ(store.settings().value("enabled"), QJsonValue(false)) << name;
        EXPECT_EQ(store.loadWarning(), "设置文件无法读取，原文件已保留：" + path()) << name;

        LYError error;
        EXPECT_FALSE(store.save(LYDefaultSwitcherSettings(), &error)) << name;
        EXPECT_EQ(error, (LYError{"local.lanye.switcher", 1,
                                  "原设置文件无法读取，已停止保存以保护原文件。请先备份并修复该文件。"}))
            << name;
        // Blocked wins over an invalid document.
        EXPECT_FALSE(store.save(QJsonObject(), &error)) << name;
        EXPECT_EQ(error.description, "原设置文件无法读取，已停止保存以保护原文件。请先备份并修复该文件。")
            << name;
        // Checked after both save attempts, so neither of them touched the damaged file.
        EXPECT_EQ(LYReadTestFile(path()), bytes) << name;
    }
}

TEST_F(SwitcherStoreTest, FileOfExactlyOneMebibyteIsRead) {
    QByteArray bytes = LYPrettyJson(LYDefaultSwitcherSettings());
    // Newlines fill the file to 1048576 bytes: the limit itself is still accepted.
    bytes.append(QByteArray(1048576 - bytes.size(), '\n'));
    writeFile(bytes);
    EXPECT_FALSE(LYSwitcherStore(path()).loadBlocked());
}

TEST_F(SwitcherStoreTest, RefusedSavesLeaveFileAndSettings) {
    LYSwitcherStore store(path());
    QJsonObject first = LYDefaultSwitcherSettings();
    first["delay"] = 0.5;
    // The error pointer may be null when the caller doesn't want the reason.
    ASSERT_TRUE(store.save(first, nullptr));
    const QByteArray stored = LYReadTestFile(path());

    QJsonObject invalid = first;
    // Modes run from 0 to 2, so 7 fails validation before anything is written.
    invalid["mode"] = 7;
    LYError error;
    EXPECT_FALSE(store.save(invalid, &error));
    EXPECT_EQ(error, (LYError{"local.lanye.switcher", 1, "设置格式无效，未保存。"}));
    EXPECT_EQ(store.settings(), first);
    EXPECT_EQ(LYReadTestFile(path()), stored);

    // A file where the folder belongs: the system's own error is passed on.
    ASSERT_TRUE(QFile::remove(path()));
    // The file and its folder must go first, so that a plain file can take the folder's name and
    // make the next write fail.
    ASSERT_TRUE(QDir(LYDataFolder()).removeRecursively());
    LYWriteTestFile(LYDataFolder(), "occupied");
    EXPECT_FALSE(store.save(first, &error));
    EXPECT_FALSE(error.description.isEmpty());
    // A domain other than the store's own tells a system failure from a refusal by the store.
    EXPECT_NE(error.domain, "local.lanye.switcher");
    EXPECT_EQ(store.settings(), first);
}

// A save never leaves a file that the next launch would refuse: the old
// file and the settings in force stay.
TEST_F(SwitcherStoreTest, SavesTheStoreCouldNotReadBackAreRefused) {
    // A few kilobytes of nested unknown keys, stored compactly, are read; the
    // same keys pretty-printed take megabytes.
    QJsonObject nested = LYDefaultSwitcherSettings();
    QJsonValue deep = 1;
    // Each pass wraps the value once more. Compactly a level costs six bytes, about 6,000 in all.
    // Pretty-printed, each level has an opening and a closing line whose indent grows with depth:
    // even at two spaces a level that is 2 × 2 × (1 + … + 1000), about two million bytes, well
    // over the limit.
    for (int level = 0; level < 1000; ++level)
        deep = QJsonObject{{"k", deep}};
    nested["laterVersionKey"] = deep;
    const QByteArray compactBytes = QJsonDocument(nested).toJson(QJsonDocument::Compact);
    ASSERT_LT(compactBytes.size(), 10'000);
    writeFile(compactBytes);
    LYSwitcherStore store(path());
    ASSERT_FALSE(store.loadBlocked());

    // One changed flag is enough to be refused, because a save rewrites the whole document in the
    // longer form.
    QJsonObject toggled = store.settings();
    toggled["enabled"] = false;
    QJsonObject oversized = store.settings();
    // The text alone is as long as the limit; its quotes and the other keys push the file past it.
    oversized["laterVersionKey"] = QString(int(LYSwitcherReadLimit), 'x');
    for (const QJsonObject &document : {toggled, oversized}) {
        LYError error;
        EXPECT_FALSE(store.save(document, &error));
        EXPECT_EQ(error.domain, "local.lanye.switcher");
        EXPECT_EQ(error.code, 1);
        EXPECT_EQ(
            error.description,
            QString("设置文件“%1”保存后将无法读回（超过 1048576 字节的读取上限），未保存。").arg(path()));
        EXPECT_EQ(LYReadTestFile(path()), compactBytes);
        // Compared with the loaded document, not the refused one. The second pass uses the same
        // store, so a setting leaking from the first would show there.
        EXPECT_EQ(store.settings(), nested);
    }
    EXPECT_FALSE(LYSwitcherStore(path()).loadBlocked());
}

TEST_F(SwitcherStoreTest, FolderInPlaceOfTheFileBlocks) {
    // mkpath creates a directory under the file's own name, which exists but can't be read as a
    // file.
    ASSERT_TRUE(QDir().mkpath(path()));
    EXPECT_TRUE(LYSwitcherStore(path()).loadBlocked());
    EXPECT_TRUE(QFileInfo(path()).isDir());
}
