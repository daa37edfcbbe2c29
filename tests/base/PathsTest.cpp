/*
 * Checks where the data and preferences folders lie, and that the data folder is created with the
 * right mode or reports an error. The fixture points HOME at a temporary directory and clears both
 * XDG variables before each test, so the tests start from the fallbacks and create their files
 * below that directory. TearDown writes the saved values back.
 */
#include "base/LYFolderPaths.h"
#include "base/LYPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class PathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedHome = qgetenv("HOME");
        savedData = qgetenv("XDG_DATA_HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        qputenv("HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedData);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }
    QTemporaryDir home;
    QByteArray savedHome, savedData, savedConfig;
};

TEST_F(PathsTest, FollowsXdgWithHomeFallbacks) {
    EXPECT_EQ(LYDataFolder(), home.path() + "/.local/share/岚页");
    EXPECT_EQ(LYPreferencesFolder(), home.path() + "/.config/岚页/preferences");
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    EXPECT_EQ(LYDataFile("layouts.json"), home.path() + "/data/岚页/layouts.json");
    // The XDG rules accept absolute paths only, so a relative value counts as unset and the
    // fallback under HOME returns.
    qputenv("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(LYDataFolder(), home.path() + "/.local/share/岚页");
}

// The guardian process names the data folder without Qt; it must be the very
// text the program's own paths give, or the guardian refuses every lease.
TEST_F(PathsTest, FoldersAreCleanedAsQtCleansThem) {
    for (const char *path :
         {"/a//b/./c/", "/a/b/../../..", "/../x", "a/../..", "./", "a/./b/..", "//", "", "/岚页/x/../y"})
        EXPECT_EQ(QString::fromStdString(LYCleanPath(path)), QDir::cleanPath(path)) << '"' << path << '"';
    // The doubled slash, the dot and sub/.. all drop out, leaving home/data as the base.
    qputenv("XDG_DATA_HOME", (home.path() + "//data/./sub/..").toUtf8());
    EXPECT_EQ(LYDataFolder(), home.path() + "/data/岚页");
    EXPECT_EQ(QString::fromStdString(LYDataFolderPath()), LYDataFolder());
}

TEST_F(PathsTest, DataFolderIsCreatedOwnerOnly) {
    LYError error;
    ASSERT_TRUE(LYEnsureDataFolder(&error)) << error.description.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(LYDataFolder()).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(LYEnsureDataFolder(&error));
}

TEST_F(PathsTest, DataFolderBlockedByAFileFails) {
    QDir().mkpath(home.path() + "/.local/share");
    QFile blocker(LYDataFolder());
    // Opening for writing creates a plain file at the folder's own path, so no directory can be
    // made there.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    LYError error;
    EXPECT_FALSE(LYEnsureDataFolder(&error));
    EXPECT_FALSE(error.description.isEmpty());
}

} // namespace
