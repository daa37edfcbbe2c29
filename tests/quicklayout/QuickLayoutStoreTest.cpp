/*
 * Checks the quick layout's data from the action table and the document rules up to loading and
 * saving on disk. The document tests start from an accepted document and change one thing at a
 * time, so that a refusal can be traced to that change. The store tests go through the real file
 * system: each builds a QLStore on a path below the test's home, saves, and then compares three
 * things, the file's bytes, the document in memory and the error. A save must change both file and
 * memory or neither.
 */
#include "quicklayout/QLStore.h"
#include "quicklayout/QuickLayoutAction.h"
#include "quicklayout/QuickLayoutFixture.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace {

// Without arguments this is a valid document with one sample region and no bindings.
QJsonObject document(const QJsonArray &regions = {sampleRegion()}, const QJsonObject &bindings = {}) {
    return QJsonObject{{"version", 1}, {"bindings", bindings}, {"regions", regions}};
}

// Takes QJsonValue and not integers, so that tests can also pass a bool, a string or a fraction.
QJsonObject binding(const QJsonValue &keyCode, const QJsonValue &modifiers) {
    return QJsonObject{{"keyCode", keyCode}, {"modifiers", modifiers}};
}

TEST(QuickLayoutActionsTest, TwentyFourTitledActionsSeventeenPlacesFiveKeepingTheSize) {
    ASSERT_EQ(QLActions().size(), 24u);
    EXPECT_TRUE(std::all_of(QLActions().begin(), QLActions().end(),
                            [](const QuickLayoutAction &action) { return !action.title.isEmpty(); }));
    // The remaining 7 of the 24, cycle among them, are not places.
    EXPECT_EQ(std::count_if(QLActions().begin(), QLActions().end(), [](auto &a) { return a.place; }), 17);
    EXPECT_EQ(std::count_if(QLActions().begin(), QLActions().end(), [](auto &a) { return a.keepSize; }), 5);
    // The order matters, as the quick page lists its rows in the order of this table.
    EXPECT_EQ(QLActions().front().id, "maximize");
    EXPECT_EQ(QLActions().back().id, "nextSameResolution");
    EXPECT_TRUE(QLIsKeepSizeAction("nextCenter"));
    EXPECT_FALSE(QLIsPlaceAction("cycle"));
}

TEST(QuickLayoutDocumentTest, BindingsAreCheckedAsCarbonCombinations) {
    EXPECT_TRUE(QLBinding(binding(123, 6144)));
    // Key code 0 is a real key and must not be taken for a missing value.
    EXPECT_TRUE(QLBinding(binding(0, 256 | 512)));
    // Shift alone (512) is refused while 256 | 512 passes above, so Shift needs another modifier
    // beside it. Values must be whole numbers of JSON number type: 1.5, true and "1" all fail.
    // Code 127 fails where 126 is in use for ↑, and a mask with all 32 bits set fails although it
    // contains the valid ones.
    const QJsonObject refused[] = {
        QJsonObject(),     binding(1, 0),      binding(1, 512),          binding(1.5, 256),
        binding(127, 256), binding(true, 256), binding(1, 4294967295.0), binding(1, 256.5),
        binding("1", 256), binding(-1, 256),
    };
    for (const QJsonObject &record : refused)
        EXPECT_FALSE(QLBinding(record)) << QJsonDocument(record).toJson().toStdString();
}

TEST(QuickLayoutDocumentTest, DocumentRules) {
    const QJsonObject valid = document();
    EXPECT_TRUE(QLValidDB(valid));
    EXPECT_TRUE(QLValidDB(QLStore::defaultDocument()));

    // A binding may name a region's id as well as a built-in action; here it is the id of the
    // sample region.
    QJsonObject bound = document({sampleRegion()}, {{"sample", binding(123, 6144)}});
    EXPECT_TRUE(QLValidDB(bound));

    // Works on a copy of bound, which was accepted just above, so the one change is what gets the
    // record refused.
    const auto changed = [&](const std::function<void(QJsonObject &)> &change) {
        QJsonObject copy = bound;
        change(copy);
        return copy;
    };
    const auto withRegion = [&](const std::function<void(QJsonObject &)> &change) {
        QJsonObject region = sampleRegion();
        change(region);
        return document({region});
    };
    // The ids run from 0 to 300 and are all different, so only the count of 301 is wrong.
    QJsonArray many;
    for (int i = 0; i < 301; ++i)
        many.append(sampleRegion(QString::number(i)));
    const QJsonObject refused[] = {
        changed([](QJsonObject &d) {
            // Two ids share one combination. Each id and each binding is valid by itself.
            d["bindings"] = QJsonObject{{"sample", binding(123, 6144)}, {"left", binding(123, 6144)}};
        }),
        changed([](QJsonObject &d) {
            // The id belongs to neither a built-in action nor a region of the document.
            d["bindings"] = QJsonObject{{"elsewhere", binding(1, 256)}};
        }),
        changed([](QJsonObject &d) { d["version"] = 99; }),
        changed([](QJsonObject &d) { d["version"] = true; }),
        changed([](QJsonObject &d) {
            // Two regions with the same id: a binding could not tell which one it means.
            d["regions"] = QJsonArray{sampleRegion(), sampleRegion()};
        }),
        document(many),
        withRegion([](QJsonObject &r) { r["rect"] = sampleRect(0, 0, 0, 100); }),
        withRegion([](QJsonObject &r) {
            // The width is a string; numbers in quotes are not converted.
            r["rect"] = QJsonObject{{"x", 0}, {"y", 0}, {"width", "800"}, {"height", 600}};
        }),
        withRegion([](QJsonObject &r) { r["screen"] = sampleRect(100001, 0, 800, 600); }),
        withRegion([](QJsonObject &r) {
            // An application region needs to say which application, so an empty bundleID is
            // refused.
            r["scope"] = "application";
            r["bundleID"] = "";
        }),
        withRegion([](QJsonObject &r) { r["placement"] = "somewhere"; }),
        withRegion([](QJsonObject &r) { r.remove("title"); }),
        withRegion([](QJsonObject &r) { r["scale"] = "yes"; }),
        withRegion([](QJsonObject &r) { r["name"] = ""; }),
    };
    for (const QJsonObject &record : refused)
        EXPECT_FALSE(QLValidDB(record)) << QJsonDocument(record).toJson().toStdString();
    // appName may be missing, unlike title above, and scale may be a number as well as a bool,
    // unlike the string "yes".
    EXPECT_TRUE(QLValidDB(withRegion([](QJsonObject &r) {
        r.remove("appName");
        r["scale"] = 1;
    })));
    // Dropping one leaves 300 regions, the largest count accepted.
    many.removeLast();
    EXPECT_TRUE(QLValidDB(document(many)));
}

// A caption that is not a string counts as none: the key's own name shows.
TEST(QuickLayoutDocumentTest, BindingTextShowsGlyphsAndTheCaptionOrTheKeyName) {
    QJsonObject arrow = binding(123, 4096 | 2048);
    EXPECT_EQ(QLBindingText(arrow), "⌃⌥←（Super+Alt+←）");
    // The caption replaces the key's name on both sides, before the bracket and inside it.
    arrow["label"] = "左";
    EXPECT_EQ(QLBindingText(arrow), "⌃⌥左（Super+Alt+左）");
    QJsonObject numbered = binding(13, 256 | 512);
    numbered["label"] = 5;
    EXPECT_EQ(QLBindingText(numbered), "⇧⌘键13（Shift+Ctrl+键13）");
    EXPECT_EQ(QLBindingText(binding(49, 256)), "⌘空格（Ctrl+空格）");
}

class QuickLayoutStoreTest : public LYTestFixture {
  protected:
    // The data folder does not exist at first; a test creates it itself or leaves that to the
    // first save.
    QString path() const { return home() + "/data/quick-layout.json"; }
};

TEST_F(QuickLayoutStoreTest, ANewFolderIsCreatedAndTheSavedDocumentReadsBack) {
    QLStore store(path());
    EXPECT_EQ(store.db(), QLStore::defaultDocument());
    EXPECT_FALSE(QFileInfo::exists(path())) << "nothing is written before the first save";
    const QJsonObject saved = document({sampleRegion()}, {{"sample", binding(123, 6144)}});
    LYError error;
    ASSERT_TRUE(store.saveDB(saved, &error)) << error.description.toStdString();
    EXPECT_EQ(store.db(), saved);
    EXPECT_EQ(QFileInfo(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    // The word struct is required, because stat is also the name of the function called below.
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(home() + "/data").constData(), &folder), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions: the folder is open
    // to its owner only.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // A second store on the same path has to read the file, which shows that the document survives
    // a restart and not just in memory.
    QLStore again(path());
    EXPECT_TRUE(again.loadWarning().isEmpty());
    EXPECT_EQ(again.db(), saved);
    // label() gives a region's name, then an action's title, and a general text for an id that is
    // neither.
    EXPECT_EQ(again.label("sample"), "写作区");
    EXPECT_EQ(again.label("cycle"), "循环：左半屏 → 最大化 → 右半屏");
    EXPECT_EQ(again.label("nothing"), "自定义布局");
}

TEST_F(QuickLayoutStoreTest, AnInvalidDocumentIsNotSavedAndTheFileKeepsItsBytes) {
    QLStore store(path());
    // The error pointer may be null when the caller does not want the reason.
    ASSERT_TRUE(store.saveDB(document(), nullptr));
    const QByteArray before = LYReadTestFile(path());
    // Changing the copy leaves the store's own document alone, as the last check of this test
    // confirms.
    QJsonObject copy = store.copyDB();
    copy["version"] = 99;
    LYError error;
    EXPECT_FALSE(store.saveDB(copy, &error));
    EXPECT_EQ(error, (LYError{"local.lanye.quick-layout", 1, "布局数据无效，未保存。"}));
    EXPECT_EQ(LYReadTestFile(path()), before);
    EXPECT_EQ(store.db(), document());
}

// Whatever stands at the path that is not a readable, valid document blocks
// saving for this run and is never replaced; a FIFO is not waited on.
TEST_F(QuickLayoutStoreTest, AnUnreadableFileIsKeptAndBlocksSaving) {
    const QString target = home() + "/elsewhere.json";
    LYWriteTestFile(target, QJsonDocument(document()).toJson());
    // Each entry puts something different at the path: broken JSON, well-formed JSON with a wrong
    // version, a file one byte over the limit, a folder, a FIFO, and a link to a FIFO. An ASSERT
    // in here leaves only the lambda, not the test.
    const std::function<void()> arrange[] = {
        [&] { LYWriteTestFile(path(), "{broken"); },
        [&] {
            // The replacement depends on the indented output of toJson(), which puts a space after
            // the colon. In compact form it would match nothing and the file would stay valid.
            LYWriteTestFile(path(),
                            QJsonDocument(document()).toJson().replace("\"version\": 1", "\"version\": 99"));
        },
        [&] { LYWriteTestFile(path(), QByteArray(QLStore::kMaximumBytes + 1, ' ')); },
        [&] { ASSERT_TRUE(QDir().mkpath(path())); },
        [&] {
            ASSERT_TRUE(QDir().mkpath(home() + "/data"));
            // Opening a FIFO for reading normally waits until a writer appears, and none ever does
            // here: a store that opened it that way would hang the test.
            ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        },
        [&] {
            ASSERT_TRUE(QDir().mkpath(home() + "/data"));
            ASSERT_EQ(::mkfifo(QFile::encodeName(target + ".fifo").constData(), 0600), 0);
            ASSERT_TRUE(QFile::link(target + ".fifo", path()));
        },
    };
    for (const auto &make : arrange) {
        // Removes what the previous entry left, so that a folder, a FIFO or a link does not stand
        // in the way of the next one.
        QDir(home() + "/data").removeRecursively();
        make();
        const QFileInfo before(path());
        // Only a regular file is read. A folder has no bytes to compare and reading the FIFO would
        // block, so for those the list stays empty and the comparison below is skipped.
        const QByteArray bytes =
            before.isFile() && !before.isSymLink() ? LYReadTestFile(path()) : QByteArray();
        QLStore store(path());
        EXPECT_EQ(store.loadWarning(), "自定义布局数据无法读取，原文件已保留；修复文件后重启再保存。");
        EXPECT_EQ(store.db(), QLStore::defaultDocument());
        LYError error;
        // The document offered is valid, so the refusal comes from the failed load and carries the
        // same text as the warning.
        EXPECT_FALSE(store.saveDB(document(), &error));
        EXPECT_EQ(error.description, store.loadWarning());
        EXPECT_EQ(QFileInfo(path()).isSymLink(), before.isSymLink());
        if (!bytes.isEmpty()) {
            EXPECT_EQ(LYReadTestFile(path()), bytes);
        }
    }
    EXPECT_EQ(LYReadTestFile(target), QJsonDocument(document()).toJson());
}

TEST_F(QuickLayoutStoreTest, AFolderPathTakenByAFileFailsTheSaveAndKeepsTheDocument) {
    // The folder cannot be created because a file already has its name. The save fails at that
    // point, and db() still gives the default document: memory does not run ahead of the disk.
    LYWriteTestFile(home() + "/data", "a file where the folder goes");
    QLStore store(path());
    LYError error;
    EXPECT_FALSE(store.saveDB(document(), &error));
    EXPECT_FALSE(error.description.isEmpty());
    EXPECT_EQ(store.db(), QLStore::defaultDocument());
}

// A document the next launch could not read (over the read limit once
// pretty-printed) is refused, so a save never blocks the store it came from.
TEST_F(QuickLayoutStoreTest, ADocumentTooLargeToReadBackIsNotSaved) {
    QLStore store(path());
    ASSERT_TRUE(store.saveDB(document(), nullptr));
    const QByteArray before = LYReadTestFile(path());
    QJsonArray regions;
    // 300 is the largest permitted count, so the document is refused for its size and not for its
    // number of regions.
    for (int index = 0; index < 300; ++index) {
        QJsonObject region = sampleRegion(QString::number(index));
        // Each name takes 1/256 of the limit, so 300 of them come to about 1.17 times the limit,
        // before any of the other fields.
        region["name"] = QString(QLStore::kMaximumBytes / 256, QLatin1Char('n'));
        regions.append(region);
    }
    LYError error;
    EXPECT_FALSE(store.saveDB(document(regions), &error));
    EXPECT_EQ(error.domain, "local.lanye.quick-layout");
    EXPECT_TRUE(error.description.contains("无法读回")) << error.description.toStdString();
    EXPECT_EQ(LYReadTestFile(path()), before);
    EXPECT_EQ(store.db(), document());
}

} // namespace
