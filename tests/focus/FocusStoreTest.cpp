/*
 * Checks the focus settings at three levels: the rules a settings object must meet, the merging of
 * HazeOver values into a base object, and the store that loads, commits and imports against a
 * file. The first two call plain functions on JSON objects. The store loads its file, or does its
 * first import and write, while it is being constructed, so a test has to arrange the file and the
 * preferences before it creates the store. Results are then read both from the store and from the
 * bytes on disk, because a refused change must leave both as they were.
 */
#include "base/LYPaths.h"
#include "focus/FDImported.h"
#include "focus/FDSettings.h"
#include "focus/LYFocusStore.h"
#include "platform/host/HostPreferences.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimPreferences.h"
#include "support/LYDocumentCases.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdlib>
#include <functional>
#include <plist/plist.h>
#include <sys/stat.h>

namespace {

// Calls make with 0 to count - 1 and keeps that order. Lists of applications need a make that uses
// its index, since a duplicated identifier makes the settings invalid and would hide the limit
// under test.
QJsonArray repeated(int count, const std::function<QString(int)> &make) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(make(i));
    return list;
}

// QJsonDocument indents by default and QJsonObject keeps its keys sorted, so equal objects give
// equal bytes and files can be compared byte for byte.
QByteArray json(const QJsonObject &document) {
    return QJsonDocument(document).toJson();
}

// Takes the object by value, so the caller's copy keeps the key.
QJsonObject without(QJsonObject document, const char *key) {
    document.remove(key);
    return document;
}

// blockedText is the error for a refused save and blockedWarning the message from loading. A store
// blocked by a failed first write has a different warning but refuses saves with this same
// blockedText.
const QString blockedText = "专注设置文件无法读取，已停止保存并保留原文件。请先备份并修复该文件。";
const QString blockedWarning = "专注设置文件无法读取，已停止遮罩并保留原文件。";

} // namespace

// Starts from the defaults and changes one key per row, so a failing row points at one rule.
// Limits are tested in pairs on both sides: intensity 0.9 passes and 0.91 fails, 200 applications
// pass and 201 fail. Numbers and Booleans do not stand in for one another, and cornerRadius may be
// missing where multiFocus may not.
TEST(FocusSettings, ValidAcceptsExactlyTheNineKeys) {
    LYExpectValidity(
        FDDefaultSettings(), FDValid,
        {
            {"without cornerRadius", LYSetKey("cornerRadius", QJsonValue::Undefined), true},
            {"without multiFocus", LYSetKey("multiFocus", QJsonValue::Undefined), false},
            {"an extra key", LYSetKey("extra", 1), false},
            {"enabled as 1", LYSetKey("enabled", 1), false},
            {"independentScreens as 1", LYSetKey("independentScreens", 1), false},
            {"multiFocus as 0", LYSetKey("multiFocus", 0), false},
            {"intensity 0.9", LYSetKey("intensity", 0.9), true},
            {"intensity 0.91", LYSetKey("intensity", 0.91), false},
            {"intensity true", LYSetKey("intensity", true), false},
            {"animation 1", LYSetKey("animation", 1), true},
            {"animation 1.01", LYSetKey("animation", 1.01), false},
            {"cornerRadius 24", LYSetKey("cornerRadius", 24), true},
            {"cornerRadius 25", LYSetKey("cornerRadius", 25), false},
            {"cornerRadius -0.5", LYSetKey("cornerRadius", -0.5), false},
            {"schemaVersion 2", LYSetKey("schemaVersion", 2), false},
            {"color of two", LYSetKey("color", QJsonArray{0, 0}), false},
            {"color with text", LYSetKey("color", QJsonArray{0, "0", 0}), false},
            {"color above 1", LYSetKey("color", QJsonArray{0, 1.01, 0}), false},
            {"color of three", LYSetKey("color", QJsonArray{1, 0.5, 0}), true},
            {"200 applications",
             LYSetKey("excludedApplications", repeated(200, [](int i) { return QString("com.a%1").arg(i); })),
             true},
            {"201 applications",
             LYSetKey("excludedApplications", repeated(201, [](int i) { return QString("com.a%1").arg(i); })),
             false},
            {"a duplicated application",
             LYSetKey("excludedApplications", QJsonArray{"com.a", "com.b", "com.a"}), false},
            {"an empty application", LYSetKey("excludedApplications", QJsonArray{""}), false},
            {"512 characters", LYSetKey("excludedApplications", QJsonArray{QString(512, 'a')}), true},
            {"513 characters", LYSetKey("excludedApplications", QJsonArray{QString(513, 'a')}), false},
            {"with a space", LYSetKey("excludedApplications", QJsonArray{"com.a b"}), false},
            {"with a line break", LYSetKey("excludedApplications", QJsonArray{"com.a\nb"}), false},
            {"with a no-break space",
             LYSetKey("excludedApplications", QJsonArray{QString("com.a") + QChar(0x00A0)}), false},
            {"with a slash", LYSetKey("excludedApplications", QJsonArray{"com/a"}), false},
            {"a numeric application", LYSetKey("excludedApplications", QJsonArray{1}), false},
        });
    EXPECT_FALSE(FDDefaultSettings().value("enabled").toBool());
    // The argument may be JSON of another kind than an object; an array has to be refused, not
    // read as empty settings.
    EXPECT_FALSE(FDValid(QJsonArray()));
}

TEST(FocusSettings, ImportTakesHazeOversValuesOnlyWhenAllAreValid) {
    // The base gets its own intensity and color, so that a value kept from it can be told from one
    // taken from the source.
    QJsonObject base = FDDefaultSettings();
    base["intensity"] = 0.3;
    base["color"] = QJsonArray{1, 0, 0};
    const struct {
        const char *name;
        QVariantMap values;
        // 4 means that there was nothing to import, 5 that a value had the wrong type or range.
        // One bad value refuses the whole import: 65 percent together with 6 s gives 5, and the 65
        // is not taken either.
        int error; // 0: imported
        // Compared only after a successful import; the zeros in the refused rows are placeholders.
        // A key missing from the source falls back to the base, hence 0.3 for intensity and 0.36
        // for animation. Percentages are divided by 100 and then held at the stored limit: 100
        // becomes 1.0 and ends as 0.9.
        double intensity, animation;
    } cases[] = {
        {"65 percent", {{"Intensity", qint64(65)}}, 0, 0.65, 0.36},
        {"100 percent held at 0.9", {{"Intensity", 100.0}}, 0, 0.9, 0.36},
        {"3 s held at 1", {{"Animation", qint64(3)}}, 0, 0.3, 1},
        {"half a second", {{"Animation", 0.5}, {"MultiFocus", true}}, 0, 0.3, 0.5},
        {"nothing at all", {}, 4, 0, 0},
        {"6 s", {{"Intensity", qint64(65)}, {"Animation", qint64(6)}}, 5, 0, 0},
        {"-1 percent", {{"Intensity", qint64(-1)}}, 5, 0, 0},
        {"a Boolean intensity", {{"Intensity", true}}, 5, 0, 0},
        {"a text intensity", {{"Intensity", "65"}}, 5, 0, 0},
        {"a numeric IndependentScreens",
         {{"Intensity", qint64(65)}, {"IndependentScreens", qint64(1)}},
         5,
         0,
         0},
    };
    for (const auto &c : cases) {
        LYError error;
        const std::optional<QJsonObject> imported = FDImported(c.values, base, &error);
        ASSERT_EQ(imported.has_value(), c.error == 0) << c.name;
        if (!imported) {
            EXPECT_EQ(error.domain, LYFocusErrorDomain) << c.name;
            EXPECT_EQ(error.code, c.error) << c.name;
            continue;
        }
        EXPECT_DOUBLE_EQ(imported->value("intensity").toDouble(), c.intensity) << c.name;
        EXPECT_DOUBLE_EQ(imported->value("animation").toDouble(), c.animation) << c.name;
        // The source spells its keys with a capital, and none of those names may end up in the
        // settings; equal key lists also show that nothing was dropped.
        EXPECT_EQ(imported->keys(), base.keys()) << c.name;
        EXPECT_EQ(imported->value("color"), base.value("color")) << c.name;
        EXPECT_FALSE(imported->value("enabled").toBool()) << c.name;
    }
    // The source range and the stored range differ. 3 s lies within the source's 0 to 5 and is
    // shortened to the stored maximum of 1, while 6 s lies outside the source's range and is
    // refused.
    LYError error;
    FDImported({{"Animation", qint64(6)}}, base, &error);
    EXPECT_EQ(error.description, "HazeOver 动画时长超出来源支持的 0–5 秒，未导入。");
    // A numeric 0 is not taken as false, so a switch of the wrong type is an error of its own.
    FDImported({{"MultiFocus", qint64(0)}}, base, &error);
    EXPECT_EQ(error.description, "HazeOver 窗口或多屏设置无效，未导入。");
}

class FocusStoreTest : public LYTestFixture {
  protected:
    // The same file that a store constructed without a path uses, which lets the tests prepare it
    // beforehand and read it afterwards.
    QString path() const { return LYDataFile(LYFocusFileName); }
    SimPreferences &preferences() { return desktop().preferences(); }
};

TEST_F(FocusStoreTest, AValidFileLoadsInItsNormalFormWithoutBeingRewritten) {
    // Leaving out cornerRadius gives a file that is valid but not in normal form, the one case
    // where loading could be tempted to write.
    QJsonObject stored = without(FDDefaultSettings(), "cornerRadius");
    stored["enabled"] = true;
    stored["intensity"] = 0.4;
    LYWriteTestFile(path(), json(stored));
    const QByteArray before = LYReadTestFile(path());

    LYFocusStore store;
    EXPECT_FALSE(store.loadBlocked());
    EXPECT_TRUE(store.loadWarning().isNull());
    EXPECT_TRUE(store.isEnabled());
    EXPECT_EQ(store.configuration().value("intensity").toDouble(), 0.4);
    EXPECT_EQ(store.configuration().value("cornerRadius").toDouble(), 10.0);
    // The missing radius was filled in as 10 in memory only. The file keeps its bytes until
    // something is committed.
    EXPECT_EQ(LYReadTestFile(path()), before);
    // With a settings file present, HazeOver's preferences must not even be read; they matter at
    // the first start and on an explicit import.
    EXPECT_EQ(preferences().reads(LYHazeOverDomain), 0);
}

TEST_F(FocusStoreTest, AFileItCannotReadBlocksTheStoreAndKeepsItsBytes) {
    QByteArray atLimit = json(FDDefaultSettings());
    // Pads the document with spaces to exactly the read limit. Trailing white space is valid JSON,
    // so this case and the one with a single byte more differ in size alone.
    atLimit.append(QByteArray(LYFocusReadLimit - atLimit.size(), ' '));
    QJsonObject extraKey = FDDefaultSettings();
    extraKey["x"] = 1;
    // Placed outside the data folder's settings path, so that the link case has a real file to
    // point to, whose bytes are compared at the end.
    const QString target = home() + "/elsewhere.json";
    LYWriteTestFile(target, json(FDDefaultSettings()));

    const struct {
        const char *name;
        std::function<void()> arrange;
        bool blocked;
    } cases[] = {
        {"corrupt", [&] { LYWriteTestFile(path(), "{broken"); }, true},
        {"empty object", [&] { LYWriteTestFile(path(), "{}"); }, true},
        {"an extra key", [&] { LYWriteTestFile(path(), json(extraKey)); }, true},
        {"262,144 bytes", [&] { LYWriteTestFile(path(), atLimit); }, false},
        {"262,145 bytes", [&] { LYWriteTestFile(path(), atLimit + ' '); }, true},
        {"a link to a valid file",
         [&] {
             // The loop has just removed the folder, and creating a link does not create the
             // folder it lies in.
             QDir().mkpath(LYDataFolder());
             QFile::link(target, path());
         },
         false},
        {"a FIFO",
         [&] {
             // Opening a FIFO for reading normally waits for a writer. A store that opened it like
             // a regular file would hang here instead of failing.
             QDir().mkpath(LYDataFolder());
             ::mkfifo(QFile::encodeName(path()).constData(), 0600);
         },
         true},
        {"a folder", [&] { QDir().mkpath(path()); }, true},
    };
    for (const auto &c : cases) {
        // Clears whatever the previous case left at the path, which may be a link, a FIFO or a
        // folder and could not simply be overwritten.
        QDir(LYDataFolder()).removeRecursively();
        c.arrange();
        const QFileInfo info(path());
        // Bytes are read for regular files only: a FIFO could block the test itself, and a folder
        // has none.
        const QByteArray before = info.isFile() && !info.isSymLink() ? LYReadTestFile(path()) : QByteArray();

        LYFocusStore store;
        EXPECT_EQ(store.loadBlocked(), c.blocked) << c.name;
        if (!c.blocked)
            continue;
        EXPECT_EQ(store.loadWarning(), blockedWarning) << c.name;
        // A blocked store shows the defaults, which are disabled, so nothing is dimmed on the
        // strength of a file that was not understood.
        EXPECT_EQ(store.configuration(), FDDefaultSettings()) << c.name;

        LYError error;
        EXPECT_FALSE(store.setEnabled(true, &error)) << c.name;
        EXPECT_EQ(error, (LYError{LYFocusErrorDomain, 1, blockedText})) << c.name;
        // toggle has no error parameter, so its refusal has to reach the user as an alert with the
        // same text that setEnabled returns.
        store.toggle();
        EXPECT_EQ(desktop().alerts().shownAlerts().last().detail, blockedText) << c.name;
        EXPECT_EQ(desktop().alerts().shownAlerts().last().message, "专注遮罩") << c.name;
        EXPECT_FALSE(store.isEnabled()) << c.name;
        EXPECT_EQ(QFileInfo(path()).isSymLink(), info.isSymLink()) << c.name;
        if (info.isFile() && !info.isSymLink()) {
            EXPECT_EQ(LYReadTestFile(path()), before) << c.name;
        }
    }
    // Loading went through the link, and the file behind it must still hold what was written at
    // the start.
    EXPECT_EQ(LYReadTestFile(target), json(FDDefaultSettings()));
}

TEST_F(FocusStoreTest, FirstStartWritesTheDefaultsWithHazeOversAppearance) {
    // No settings file exists yet, so constructing the store imports these values. Enabled and
    // Color are included to show that they are not taken over.
    preferences().setDomain(LYHazeOverDomain, {{"Intensity", qint64(65)},
                                               {"Animation", 0.2},
                                               {"IndependentScreens", false},
                                               {"Enabled", true},
                                               {"Color", QVariantList{1, 1, 1}}});
    LYFocusStore store;
    EXPECT_FALSE(store.loadBlocked());
    QJsonObject expected = FDDefaultSettings();
    expected["intensity"] = 0.65;
    expected["animation"] = 0.2;
    expected["independentScreens"] = false;
    // Comparing the whole object, not just the three changed keys, is what catches a color or
    // enabled state carried over by mistake.
    EXPECT_EQ(store.configuration(), expected);
    EXPECT_FALSE(store.isEnabled());
    EXPECT_EQ(LYReadTestFile(path()), QJsonDocument(expected).toJson(QJsonDocument::Indented));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    // The mask keeps the permission bits; 0600 lets the owner read and write and gives group and
    // others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // An invalid source value is no reason to stop: the defaults are written.
    QDir(LYDataFolder()).removeRecursively();
    // Removing the folder makes the next store a first start again. The 6 s lies outside the
    // source's range, which voids the import including the valid 65.
    preferences().setDomain(LYHazeOverDomain, {{"Intensity", qint64(65)}, {"Animation", qint64(6)}});
    LYFocusStore refused;
    EXPECT_EQ(refused.configuration(), FDDefaultSettings());
    EXPECT_EQ(LYReadTestFile(path()), QJsonDocument(FDDefaultSettings()).toJson(QJsonDocument::Indented));
}

TEST_F(FocusStoreTest, AFailedFirstWriteBlocksTheStore) {
    // The folder is a link to nowhere: no file to read, and the write fails.
    ASSERT_TRUE(QFile::link(home() + "/nowhere", home() + "/dangling"));
    LYFocusStore store(home() + "/dangling/focus.json");
    EXPECT_TRUE(store.loadBlocked());
    EXPECT_TRUE(store.loadWarning().startsWith("专注设置未能保存，暂不启用遮罩："))
        << store.loadWarning().toStdString();
    // The text must go on after the prefix, so a cause is given. Its wording comes from the failed
    // write and is not fixed here.
    EXPECT_GT(store.loadWarning().size(), QString("专注设置未能保存，暂不启用遮罩：").size());
    LYError error;
    EXPECT_FALSE(store.setEnabled(true, &error));
    EXPECT_EQ(error.description, blockedText);
}

TEST_F(FocusStoreTest, CommitWritesBeforeTheSettingsChange) {
    // Neither folder exists, so the store's first write has to create both.
    const QString nested = home() + "/new/folder/focus.json";
    LYFocusStore store(nested);
    std::vector<bool> committed;
    // Receives the enabled state from before the commit. It is attached after construction, so the
    // writing of the defaults is not recorded.
    store.onCommitted = [&](bool wasEnabled) { committed.push_back(wasEnabled); };

    // Commits an object without its optional radius to show that the normal form, with 10 filled
    // in, is what reaches both memory and file.
    QJsonObject settings = without(store.configurationSnapshot(), "cornerRadius");
    settings["enabled"] = true;
    settings["excludedApplications"] = QJsonArray{"com.a"};
    LYError error;
    ASSERT_TRUE(store.commit(settings, &error));
    EXPECT_EQ(committed, std::vector<bool>{false});
    EXPECT_TRUE(store.isEnabled());
    EXPECT_EQ(store.configuration(), FDNormalized(settings));
    EXPECT_EQ(store.configuration().value("cornerRadius").toDouble(), 10.0);
    EXPECT_EQ(LYReadTestFile(nested), QJsonDocument(FDNormalized(settings)).toJson(QJsonDocument::Indented));

    // 3.5 differs from the default of 10, so a radius lost on the way to the file would show up
    // when it is read again.
    settings["cornerRadius"] = 3.5;
    ASSERT_TRUE(store.commit(settings, &error));
    ASSERT_TRUE(store.setEnabled(false, &error));
    // The first commit found the store disabled and records false. The second found it enabled,
    // and so did setEnabled(false), which reports through the same callback, giving true twice.
    EXPECT_EQ(committed, (std::vector<bool>{false, true, true}));
    LYFocusStore reread(nested);
    EXPECT_FALSE(reread.loadBlocked());
    EXPECT_EQ(reread.configuration().value("cornerRadius").toDouble(), 3.5);
    EXPECT_FALSE(reread.isEnabled());

    const QByteArray before = LYReadTestFile(nested);
    // Just above the limit of 0.9. A refusal must leave the file alone and not call onCommitted,
    // so the count stays at 3.
    settings["intensity"] = 0.91;
    EXPECT_FALSE(store.commit(settings, &error));
    EXPECT_EQ(error, (LYError{LYFocusErrorDomain, 1, "专注设置格式无效，未保存。"}));
    EXPECT_EQ(committed.size(), 3u);
    EXPECT_EQ(LYReadTestFile(nested), before);
}

// 200 valid identifiers of 512 Chinese characters pretty-print to more than
// the store reads back; saving them would block the next launch.
TEST_F(FocusStoreTest, CommitRefusesWhatTheNextLaunchCouldNotRead) {
    // Constructing the store writes the defaults, which gives the test a file to compare with
    // after the refusal.
    LYFocusStore store;
    const QByteArray before = LYReadTestFile(path());
    QJsonObject settings = store.configurationSnapshot();
    // The last character differs by index, which keeps the identifiers unique. These characters
    // take 3 bytes in UTF-8, so one identifier takes 512 * 3 = 1,536 bytes and 200 take 307,200,
    // already above the limit of 262,144 before quotes and indentation.
    settings["excludedApplications"] =
        repeated(200, [](int i) { return QString(511, QChar(0x5C9A)) + QChar(0x4E00 + i); });
    // Makes sure that the refusal below comes from the size and not from the form of the settings.
    ASSERT_TRUE(FDValid(settings));
    LYError error;
    EXPECT_FALSE(store.commit(settings, &error));
    EXPECT_EQ(error.domain, LYFocusErrorDomain);
    EXPECT_EQ(error.code, 1);
    EXPECT_TRUE(error.description.contains("262144")) << error.description.toStdString();
    EXPECT_EQ(LYReadTestFile(path()), before);
    EXPECT_EQ(store.configuration(), FDDefaultSettings());
}

TEST_F(FocusStoreTest, ImportFromThePageCommitsOverTheCurrentSettings) {
    LYFocusStore store;
    LYError error;
    QJsonObject settings = store.configurationSnapshot();
    settings["enabled"] = true;
    // Being enabled and having its own color sets the current settings apart from the defaults, so
    // the import below shows which of the two it builds on.
    settings["color"] = QJsonArray{0, 0, 1};
    ASSERT_TRUE(store.commit(settings, &error));

    // The simulated domain is still empty. On the first start that is no error, but an import
    // asked for explicitly has to report it.
    EXPECT_FALSE(store.importHazeOver(&error));
    EXPECT_EQ(error, (LYError{LYFocusErrorDomain, 4, "未找到可导入的 HazeOver 外观设置。"}));

    preferences().setDomain(LYHazeOverDomain, {{"Intensity", qint64(20)}, {"MultiFocus", true}});
    ASSERT_TRUE(store.importHazeOver(&error));
    EXPECT_DOUBLE_EQ(store.configuration().value("intensity").toDouble(), 0.2);
    EXPECT_TRUE(store.configuration().value("multiFocus").toBool());
    EXPECT_TRUE(store.isEnabled());
    EXPECT_EQ(store.configuration().value("color"), QJsonArray({0, 0, 1}));
    // A second store on the same file must load the same settings, which proves that the import
    // was saved and not just applied in memory.
    EXPECT_EQ(LYFocusStore(path()).configuration(), store.configuration());
}

// On Linux HazeOver's domain is a real property-list file copied from a Mac,
// in either format.
TEST_F(FocusStoreTest, ImportReadsHazeOversPropertyListFile) {
    // SUEnableAutomaticChecks stands for the unrelated keys a real preferences file contains; the
    // import has to pass over it.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>Intensity</key><integer>65</integer>
  <key>Animation</key><real>0.5</real>
  <key>MultiFocus</key><true/>
  <key>SUEnableAutomaticChecks</key><false/>
</dict>
</plist>
)";
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    char *binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &binary, &length);
    // Copies the bytes with their explicit length, since a binary property list may contain zero
    // bytes. After that the library's buffer can be freed.
    const QByteArray binaryBytes(binary, length);
    free(binary);
    plist_free(root);

    HostPreferences host;
    LYPlatformServices services = desktop().services();
    // Only the preferences are replaced; the other services stay simulated. This must be installed
    // before a store is constructed, because construction reads the preferences.
    services.preferences = &host;
    LYInstallPlatform(services);
    const QString file = LYPreferencesFolder() + "/" + LYHazeOverDomain + ".plist";
    for (const QByteArray &bytes : {xml, binaryBytes}) {
        // Without this, the second round would load the settings saved by the first and never
        // touch the binary file.
        QDir(LYDataFolder()).removeRecursively();
        LYWriteTestFile(file, bytes);
        LYFocusStore store;
        EXPECT_DOUBLE_EQ(store.configuration().value("intensity").toDouble(), 0.65);
        EXPECT_DOUBLE_EQ(store.configuration().value("animation").toDouble(), 0.5);
        EXPECT_TRUE(store.configuration().value("multiFocus").toBool());
        // The list has no IndependentScreens, so this true comes from the defaults.
        EXPECT_TRUE(store.configuration().value("independentScreens").toBool());
    }

    // replace changes its object in place, so it works on a copy and leaves xml whole for the
    // truncated file below.
    const QByteArray booleanIntensity = QByteArray(xml).replace("<integer>65</integer>", "<true/>");
    LYWriteTestFile(file, booleanIntensity);
    QDir(LYDataFolder()).removeRecursively();
    EXPECT_EQ(LYFocusStore().configuration(), FDDefaultSettings());

    // A file that is there but cannot be parsed is named with its cause, not taken for no file.
    LYWriteTestFile(file, xml.left(120));
    LYError error;
    // The first 120 bytes end inside the DOCTYPE line, before any dictionary. The code is 4, as
    // when nothing is found, so the description has to tell the two apart.
    EXPECT_FALSE(LYFocusStore().importHazeOver(&error));
    EXPECT_EQ(
        error,
        (LYError{LYFocusErrorDomain, 4,
                 QStringLiteral("无法读取文件“%1”：不是顶层为字典的属性列表。未导入 HazeOver 外观设置。")
                     .arg(file)}));
    // The installed services point to the local host object, so the simulated ones must be back
    // before it goes out of scope. The checks above use EXPECT, which does not leave the function
    // early; an ASSERT could skip this line.
    LYInstallPlatform(desktop().services());
}
