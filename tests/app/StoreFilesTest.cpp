/*
 * Runs one test over each settings store combined with each kind of link target. The table
 * describes a store by how to make a document of version 1 or 2, how to tell the version again and
 * how to open the store; a helper hides the differing interfaces behind three callables. The test
 * puts version 1 or a FIFO behind a link, opens the store, tries to save version 2, then inspects
 * the link, the folder and the target.
 */
#include "appswitcher/LYSwitcherDocument.h"
#include "appswitcher/LYSwitcherStore.h"
#include "base/LYJsonFile.h"
#include "base/LYPaths.h"
#include "dockpreview/DPDocument.h"
#include "dockpreview/LYDockPreviewStore.h"
#include "focus/FDSettings.h"
#include "focus/LYFocusStore.h"
#include "layouts/LayoutsFixtures.h"
#include "layouts/QYEngine.h"
#include "quicklayout/QLStore.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"
#include "windowswitcher/LYWindowSwitcherStore.h"
#include "windowswitcher/WSDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Every settings store under one file policy: a symbolic link at the store's
// path (settings kept in a dotfiles folder) is read through and kept, and a
// save replaces what it points to; a link to something that is not a regular
// file, or to another user's file, reads as unreadable and blocks saving.
namespace {

// One store opened on a path: whether it is blocked, which version of its
// document is in force, and a save of another version.
struct OpenedStore {
    std::function<bool()> blocked;
    std::function<int()> version;
    std::function<bool(int)> save;
};

// A store, its file name, a valid document of each version (1 or 2), and
// the version a document holds.
struct StoreKind {
    const char *name;
    QString fileName;
    std::function<QJsonObject(int)> document;
    std::function<int(const QJsonObject &)> versionOf;
    std::function<OpenedStore(const QString &path, const StoreKind &kind)> open;
};

QJsonObject with(QJsonObject document, const QString &key, const QJsonValue &value) {
    document[key] = value;
    return document;
}

// Store on path, asked through three callables: whether it is blocked, its
// settings in force, and a save of a document.
template <typename Store, typename Blocked, typename Settings, typename Save>
OpenedStore open(const QString &path, const StoreKind &kind, Blocked blocked, Settings settings, Save save) {
    // The three callables share this pointer, so they act on one store, which lives as long as any
    // of them.
    auto store = std::make_shared<Store>(path);
    // std::invoke takes member pointers and lambdas alike, so a store whose interface fits needs
    // no wrapper. The kind is held by reference and must outlive the result, as the static table
    // does.
    return OpenedStore{[store, blocked] { return bool(std::invoke(blocked, *store)); },
                       [store, settings, &kind] { return kind.versionOf(std::invoke(settings, *store)); },
                       [store, save, &kind](int v) { return std::invoke(save, *store, kind.document(v)); }};
}

// The version hides in one ordinary setting. Layouts store it directly, the app switcher as v / 2,
// so 0.5 or 1, and focus as v / 10, so 0.1 or 0.2. The heights and the key code are 100 + v, so
// 101 or 102.
const StoreKind kStores[] = {
    {"layouts", "layouts.json",
     [](int v) {
         return with(layouts_test::document(), "settings", QJsonObject{{"restoreDelay", double(v)}});
     },
     [](const QJsonObject &d) { return d.value("settings").toObject().value("restoreDelay").toInt(); },
     [](const QString &path, const StoreKind &kind) {
         return open<QYEngine>(path, kind, &QYEngine::loadBlocked, &QYEngine::database,
                               [](QYEngine &engine, const QJsonObject &document) {
                                   // The engine saves its own database, so the setting is changed
                                   // in place before the save.
                                   engine.settings()["restoreDelay"] =
                                       document.value("settings").toObject().value("restoreDelay");
                                   return engine.save(nullptr);
                               });
     }},
    {"app switcher", "switcher.json",
     [](int v) { return with(LYDefaultSwitcherSettings(), "delay", v / 2.0); },
     [](const QJsonObject &d) { return int(d.value("delay").toDouble() * 2); },
     [](const QString &path, const StoreKind &kind) {
         return open<LYSwitcherStore>(path, kind, &LYSwitcherStore::loadBlocked, &LYSwitcherStore::settings,
                                      [](LYSwitcherStore &store, const QJsonObject &document) {
                                          return store.save(document, nullptr);
                                      });
     }},
    {"window switcher", "window-switcher.json",
     [](int v) { return with(WSDefaultSettings(), "height", 100 + v); },
     [](const QJsonObject &d) { return d.value("height").toInt() - 100; },
     [](const QString &path, const StoreKind &kind) {
         return open<LYWindowSwitcherStore>(path, kind, &LYWindowSwitcherStore::writeBlocked,
                                            &LYWindowSwitcherStore::config, &LYWindowSwitcherStore::save);
     }},
    {"Dock preview", "dock-preview.json", [](int v) { return with(DPDefaultSettings(), "height", 100 + v); },
     [](const QJsonObject &d) { return d.value("height").toInt() - 100; },
     [](const QString &path, const StoreKind &kind) {
         return open<LYDockPreviewStore>(path, kind, &LYDockPreviewStore::loadBlocked,
                                         &LYDockPreviewStore::config, &LYDockPreviewStore::save);
     }},
    {"focus", "focus.json", [](int v) { return with(FDDefaultSettings(), "intensity", v / 10.0); },
     [](const QJsonObject &d) { return qRound(d.value("intensity").toDouble() * 10); },
     [](const QString &path, const StoreKind &kind) {
         // The version is rounded and not truncated when read back, since tenths have no exact
         // binary form.
         return open<LYFocusStore>(path, kind, &LYFocusStore::loadBlocked, &LYFocusStore::configuration,
                                   [](LYFocusStore &store, const QJsonObject &document) {
                                       return store.commit(document, nullptr);
                                   });
     }},
    {"quick layout", "quick-layout.json",
     [](int v) {
         return with(QLStore::defaultDocument(), "bindings",
                     QJsonObject{{"left", QJsonObject{{"keyCode", 100 + v}, {"modifiers", 6144}}}});
     },
     [](const QJsonObject &d) {
         // A missing level reads as an empty object and in the end as 0, giving -100, which
         // matches no version.
         return d.value("bindings").toObject().value("left").toObject().value("keyCode").toInt() - 100;
     },
     [](const QString &path, const StoreKind &kind) {
         // This store is judged by its load warning: a text that is not empty counts as blocked.
         return open<QLStore>(
             path, kind, [](const QLStore &store) { return !store.loadWarning().isEmpty(); }, &QLStore::db,
             [](QLStore &store, const QJsonObject &document) { return store.saveDB(document, nullptr); });
     }},
};

// The order must match the name table in caseName, which is indexed by these values.
enum class LinkTo { RegularFile, FIFO, OtherUsersFile };

mode_t modeOf(const QString &path) {
    struct stat info {};
    // lstat looks at the path itself and does not follow a link. A failure gives 0, which passes
    // for neither a FIFO nor mode 0600.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// The parameters are an index into kStores and the kind of target.
class StoreLinkTest : public LYTestFixture, public ::testing::WithParamInterface<std::tuple<int, LinkTo>> {
  protected:
    const StoreKind &kind() const { return kStores[std::get<0>(GetParam())]; }
    QString dotfiles() const { return home() + "/dotfiles"; }
};

TEST_P(StoreLinkTest, ALinkIsReadThroughAndKeptOnlyWhenItReachesTheUsersOwnRegularFile) {
    const StoreKind &store = kind();
    const QString path = LYDataFile(store.fileName);
    const QString target = dotfiles() + "/" + store.fileName;
    ASSERT_TRUE(QDir().mkpath(LYDataFolder()));
    ASSERT_TRUE(QDir().mkpath(dotfiles()));
    const QByteArray original = LYPrettyJson(store.document(1));
    const LinkTo linkTo = std::get<1>(GetParam());
    switch (linkTo) {
    case LinkTo::RegularFile:
        LYWriteTestFile(target, original);
        // Readable by the group: the user's choice, but not for a file of ours.
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        break;
    case LinkTo::FIFO:
        // Opening a FIFO for plain reading waits for a writer, so a store that did just that would
        // hang here.
        ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        break;
    case LinkTo::OtherUsersFile:
        LYWriteTestFile(target, original);
        // Without root, chown is not even tried, and the case is skipped before the link is made.
        if (::geteuid() != 0 || ::chown(QFile::encodeName(target).constData(), 65534, 65534) != 0)
            GTEST_SKIP() << "only root can give a file to another user";
        break;
    }
    // The target comes first, the link's own path second. The link has to exist before the store
    // opens, because loading decides whether saving is blocked.
    ASSERT_TRUE(QFile::link(target, path));

    const OpenedStore opened = store.open(path, store);
    const bool usable = linkTo == LinkTo::RegularFile;
    EXPECT_EQ(opened.blocked(), !usable);
    // Which settings a blocked store has in force is not laid down here.
    if (usable) {
        EXPECT_EQ(opened.version(), 1);
    }
    EXPECT_EQ(opened.save(2), usable);

    EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link stays where the user put it";
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), target);
    // Hidden and System are needed to list dot files and the FIFO itself. The target must be the
    // only entry, after a refused save too.
    EXPECT_EQ(
        QDir(dotfiles()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{store.fileName})
        << "no temporary file is left beside the target";
    switch (linkTo) {
    case LinkTo::RegularFile:
        EXPECT_EQ(opened.version(), 2);
        // Memory and disk are checked separately, since a save has to reach both.
        EXPECT_EQ(store.versionOf(QJsonDocument::fromJson(LYReadTestFile(target)).object()), 2);
        // The mask drops the file type and keeps the permission bits, which were 0640 before the
        // save.
        EXPECT_EQ(modeOf(target) & 07777, 0600u) << "a save gives group and others nothing";
        break;
    case LinkTo::FIFO:
        // A save that replaced the target would have left a regular file here.
        EXPECT_TRUE(S_ISFIFO(modeOf(target)));
        break;
    case LinkTo::OtherUsersFile:
        // Compared byte for byte with version 1, so even a rewrite in another layout would show.
        EXPECT_EQ(LYReadTestFile(target), original);
        break;
    }
}

std::string caseName(const ::testing::TestParamInfo<StoreLinkTest::ParamType> &info) {
    static const char *const links[] = {"ToRegularFile", "ToFIFO", "ToOtherUsersFile"};
    // GoogleTest wants names of letters, digits and underscores, so blanks are removed: "app
    // switcher" with a FIFO becomes "appswitcherToFIFO".
    QString store = QString::fromUtf8(kStores[std::get<0>(info.param)].name);
    store.remove(' ');
    return store.toStdString() + links[int(std::get<1>(info.param))];
}

// Six stores and three targets make 18 cases; std::size takes in a store added to the table.
INSTANTIATE_TEST_SUITE_P(EveryStore, StoreLinkTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kStores))),
                                            ::testing::Values(LinkTo::RegularFile, LinkTo::FIFO,
                                                              LinkTo::OtherUsersFile)),
                         caseName);

} // namespace
