/*
 * Runs the same tests on two settings stores through typed tests, with a small kind struct
 * supplying the store type, file, defaults and alert title. The tests arrange the file on disk,
 * build a store that reads it, then save and compare the file, the store's config and the recorded
 * callbacks. Watching must start after any save whose events should not count, since the fixture
 * keeps one event list for the whole test.
 */
#include "base/LYPaths.h"
#include "dockpreview/DPDocument.h"
#include "dockpreview/LYDockPreviewStore.h"
#include "platform/sim/SimAlerts.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"
#include "windowswitcher/LYWindowSwitcherStore.h"
#include "windowswitcher/WSDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringList>
#include <QWidget>
#include <sys/stat.h>

// The window switcher's and the Dock preview's stores behave alike; each case
// runs on both.
namespace {

struct WindowSwitcherKind {
    using Store = LYWindowSwitcherStore;
    static QString file() { return LYDataFile(LYWindowSwitcherFileName); }
    static QJsonObject defaults() { return WSDefaultSettings(); }
    static inline const QString title = "窗口切换";
};

struct DockPreviewKind {
    using Store = LYDockPreviewStore;
    static QString file() { return LYDataFile(LYDockPreviewFileName); }
    static QJsonObject defaults() { return DPDefaultSettings(); }
    static inline const QString title = "Dock 预览";
};

// Works on its own copy, so the caller's document keeps its value.
QJsonObject enabled(QJsonObject document) {
    document["enabled"] = true;
    return document;
}

// A regular file's bytes, else its kind: a FIFO is never opened, since that
// would wait for a writer.
QByteArray contentOf(const QString &path) {
    // A folder or FIFO yields a marker in place of bytes, so comparing before and after still
    // notices if something replaced it.
    const QFileInfo info(path);
    if (info.isFile())
        return LYReadTestFile(path);
    return info.isDir() ? "<folder>" : info.exists() ? "<other>" : "<none>";
}

mode_t modeOf(const QString &path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // The mask drops the file type bits, so a plain file can be compared with 0600. If stat fails,
    // the zeroed struct gives 0, which matches neither expected mode.
    return info.st_mode & 07777;
}

} // namespace

template <typename Kind> class PreviewSettingsStoreTest : public LYTestFixture {
  protected:
    using Store = typename Kind::Store;

    // Records what a save did, in order.
    void watch(Store &store) {
        // Reads the config at the moment of the callback, so "apply enabled" also proves that the
        // store holds the new settings before it reports them.
        store.onApply = [this, &store] {
            events << (store.config().value("enabled").toBool() ? "apply enabled" : "apply disabled");
        };
        store.onWillAlert = [this] { events << "will alert"; };
        // The handler belongs to the desktop, not to the store, so each call to watch() replaces
        // the one before.
        desktop().alerts().onShowAlert = [this](const LYAlert &alert) { events << "alert " + alert.detail; };
    }

    QStringList events;
};

using Kinds = ::testing::Types<WindowSwitcherKind, DockPreviewKind>;
TYPED_TEST_SUITE(PreviewSettingsStoreTest, Kinds);

TYPED_TEST(PreviewSettingsStoreTest, MissingFileGivesDefaultsAndTheFirstSaveCreatesIt) {
    const QString path = TypeParam::file();
    typename TypeParam::Store store;
    EXPECT_EQ(store.dataURL(), path);
    EXPECT_EQ(store.config(), TypeParam::defaults());
    EXPECT_FALSE(store.blocked());
    EXPECT_FALSE(store.isEnabled());
    EXPECT_FALSE(QFileInfo::exists(path));
    this->watch(store);

    QJsonObject document = enabled(TypeParam::defaults());
    // A key outside the defaults must survive both the save and the reading back.
    document["future"] = QJsonObject{{"kept", true}};
    ASSERT_TRUE(store.save(document));
    EXPECT_EQ(this->events, QStringList{"apply enabled"});
    EXPECT_TRUE(store.isEnabled());

    const QByteArray bytes = LYReadTestFile(path);
    EXPECT_EQ(bytes, QJsonDocument(document).toJson(QJsonDocument::Indented)); // pretty, keys sorted
    EXPECT_TRUE(bytes.contains("\"enabled\": true"));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(LYDataFolder()), 0700u);

    // A second store has nothing but the file to go by, so this checks what was written rather
    // than what the first one remembers.
    typename TypeParam::Store reread;
    EXPECT_EQ(reread.config(), document);
    EXPECT_FALSE(reread.blocked());
}

TYPED_TEST(PreviewSettingsStoreTest, AFileItCannotUseIsNeverOverwritten) {
    const QString path = TypeParam::file();
    QJsonObject wrongType = enabled(TypeParam::defaults());
    // The height is a string where a number belongs, while "enabled" stays true. The store must
    // then report itself disabled, so taking over the single valid fields would fail here.
    wrongType["height"] = "120";
    const struct {
        const char *name;
        std::function<void()> arrange;
    } cases[] = {
        {"empty object", [&] { LYWriteTestFile(path, "{}"); }},
        {"damaged JSON", [&] { LYWriteTestFile(path, "{\"enabled\": tr"); }},
        {"empty file", [&] { LYWriteTestFile(path, ""); }},
        {"enabled but invalid", [&] { LYWriteTestFile(path, QJsonDocument(wrongType).toJson()); }},
        {"top level an array", [&] { LYWriteTestFile(path, "[]"); }},
        {"a folder", [&] { QDir().mkpath(path); }},
        {"a FIFO",
         [&] {
             QDir().mkpath(LYDataFolder());
             ::mkfifo(QFile::encodeName(path).constData(), 0600);
         }},
    };
    for (const auto &c : cases) {
        // Clears what the previous case left at the path, which may be a folder or a FIFO.
        QDir(LYDataFolder()).removeRecursively();
        c.arrange();
        // Taken before the store exists, so a change made while it loads is caught as well as one
        // made by a save.
        const QByteArray before = contentOf(path);
        typename TypeParam::Store store;
        this->events.clear();
        this->watch(store);
        QWidget settingsWindow;
        store.alertWindow = [&] { return &settingsWindow; };

        EXPECT_TRUE(store.blocked()) << c.name;
        EXPECT_EQ(store.config(), TypeParam::defaults()) << c.name;
        EXPECT_FALSE(store.isEnabled()) << c.name;
        // The second attempt shows that a refused save does not lift the block, and that the user
        // is told again.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_FALSE(store.save(enabled(TypeParam::defaults()))) << c.name;
        EXPECT_EQ(this->events, QStringList({"will alert", "alert 设置格式无效，未更改原文件。", "will alert",
                                             "alert 设置格式无效，未更改原文件。"}))
            << c.name;
        const LYAlert alert = this->desktop().alerts().shownAlerts().last();
        EXPECT_EQ(alert.message, TypeParam::title) << c.name;
        EXPECT_EQ(alert.sheetWindow, &settingsWindow) << c.name;
        EXPECT_EQ(contentOf(path), before) << c.name;
        EXPECT_EQ(store.config(), TypeParam::defaults()) << c.name;
    }

    // Once the file is gone, a new store may save again.
    QDir(LYDataFolder()).removeRecursively();
    typename TypeParam::Store fresh;
    EXPECT_TRUE(fresh.save(enabled(TypeParam::defaults())));
}

TYPED_TEST(PreviewSettingsStoreTest, ARefusedOrFailedSaveChangesNothing) {
    typename TypeParam::Store store;
    ASSERT_TRUE(store.save(TypeParam::defaults()));
    const QByteArray saved = LYReadTestFile(TypeParam::file());
    // Watching starts after the first save, so its apply event is not in the list.
    this->watch(store);

    QJsonObject invalid = enabled(TypeParam::defaults());
    // 79 has the right type, so this is refused for its value, unlike the string height above.
    invalid["height"] = 79;
    EXPECT_FALSE(store.save(invalid));
    EXPECT_EQ(this->events, QStringList({"will alert", "alert 设置格式无效，未更改原文件。"}));
    EXPECT_EQ(store.config(), TypeParam::defaults());
    EXPECT_EQ(LYReadTestFile(TypeParam::file()), saved);

    // The folder is a link to nowhere: no file to read, and the write fails
    // with the system's text.
    ASSERT_TRUE(QFile::link(this->home() + "/nowhere", this->home() + "/dangling"));
    typename TypeParam::Store unwritable(this->home() + "/dangling/settings.json");
    this->events.clear();
    this->watch(unwritable);
    EXPECT_FALSE(unwritable.save(enabled(TypeParam::defaults())));
    ASSERT_EQ(this->events.size(), 2);
    EXPECT_EQ(this->events[0], "will alert");
    // The system's text can vary, so the test checks just that it is not the invalid format
    // message.
    EXPECT_NE(this->events[1], "alert 设置格式无效，未更改原文件。");
    // A failed write is not an unusable file: the store stays unblocked and keeps its old config.
    EXPECT_FALSE(unwritable.blocked());
    EXPECT_EQ(unwritable.config(), TypeParam::defaults());
}
