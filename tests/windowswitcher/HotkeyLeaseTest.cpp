/*
 * Checks the life of a lease on real files: creating it from the hot keys' present state, writing
 * and reading it, restoring from it, and sweeping up those whose owners are gone. The steps build
 * on one another, since a sweep has to read a lease, judge its owner and restore before it may
 * delete the file. Most tables therefore pair accepted input with input that differs in one
 * respect, and check that a refusal leaves the files and hot keys as they were.
 */
#include "windowswitcher/HotkeyLeaseFixture.h"

#include "support/LYTestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class HotkeyLeaseTest : public HotkeyLeaseFixture {};

// Uses lstat, so a link would be reported by its own mode and not by its target's. The mask drops
// the file-type bits: 0100600 becomes 0600. A missing file gives 0, which cannot pass for the
// expected 0600.
mode_t modeOf(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// An XML property list of exactly `size` bytes whose root is {"token": "A…"}.
QByteArray xmlLeaseOfSize(qsizetype size) {
    // The letters fill whatever the fixed parts leave over, so size must be at least the length of
    // head and tail together.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                            "<key>token</key><string>";
    const QByteArray tail = "</string></dict></plist>\n";
    return head + QByteArray(size - head.size() - tail.size(), 'A') + tail;
}

TEST_F(HotkeyLeaseTest, ReaderTakesOnlyThisUsersRegularFilesUpToTheLimit) {
    // The link and the other user's file below are made from this lease. Their content is
    // therefore readable, and a refusal must come from the kind of file or its owner.
    const QString valid = leasePath("VALID");
    ASSERT_TRUE(WHWrite(valid, lease(1234, "1:2")));
    EXPECT_EQ(WHRead(valid)->value("owner"), QVariant(qint64(1234)));

    struct Case {
        const char *name;
        std::function<void(const QString &path)> make;
        bool readable;
        bool needsRoot = false; // only root can give a file to another user
    };
    // The first two rows sit on either side of the limit: 16384 bytes are accepted and 16385 are
    // not. Both files are well-formed, so size alone decides.
    const Case cases[] = {
        {"XML of exactly the limit", [](const QString &p) { LYWriteTestFile(p, xmlLeaseOfSize(16384)); },
         true},
        {"one byte over the limit", [](const QString &p) { LYWriteTestFile(p, xmlLeaseOfSize(16385)); },
         false},
        {"symbolic link to a valid lease",
         [&](const QString &p) {
             ASSERT_EQ(::symlink(QFile::encodeName(valid).constData(), QFile::encodeName(p).constData()), 0);
         },
         false},
        {"folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }, false},
        {"another user's file",
         [&](const QString &p) {
             // Root can open a file whoever owns it, so the system would not stop this read. The
             // refusal has to come from the reader comparing owners.
             ASSERT_TRUE(QFile::copy(valid, p));
             ASSERT_EQ(::chown(QFile::encodeName(p).constData(), ::geteuid() + 4711, ::getegid()), 0);
         },
         false, true},
        {"array at the root",
         [](const QString &p) {
             LYWriteTestFile(p, "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
         },
         false},
        {"not a property list", [](const QString &p) { LYWriteTestFile(p, "owner=1234"); }, false},
        {"missing", [](const QString &) {}, false},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        // Each row gets its own file name because the folder is not emptied between rows.
        const QString path = leasePath(QString::number(++index));
        c.make(path);
        EXPECT_EQ(WHRead(path).has_value(), c.readable);
    }
}

TEST_F(HotkeyLeaseTest, WriterMakesAnOwnerOnlyBinaryFileThatReadsBackWithItsTypes) {
    const QString path = leasePath();
    const QVariantMap written = lease(77, "5:6", {{"1", false}, {"2", true}});
    // With no mask in force, the mode 0600 must come from the writer and not from the environment.
    // The mask belongs to the whole process, so it is put back before the first ASSERT, which
    // could leave the test early and pass the open mask on to later tests.
    const mode_t previous = ::umask(0);
    const bool wrote = WHWrite(path, written);
    ::umask(previous);
    ASSERT_TRUE(wrote);
    EXPECT_EQ(modeOf(path), 0600u);
    // The signature at the start of a binary property list.
    EXPECT_TRUE(LYReadTestFile(path).startsWith("bplist00"));
    const std::optional<QVariantMap> read = WHRead(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, written);
    const QVariantMap original = read->value("original").toMap();
    // Checked apart from the comparison of the maps, because QVariant can treat true and the
    // number 1 as equal.
    EXPECT_EQ(original.value("1").typeId(), QMetaType::Bool) << "a Boolean must not come back as a number";
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be found.
    EXPECT_EQ(QDir(LYDataFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(path).fileName()})
        << "no temporary file stays behind";
}

TEST_F(HotkeyLeaseTest, WriterReplacesALinkAtThePathInsteadOfWritingThroughIt) {
    // The target is an ordinary writable file, so a write through the link would succeed and show
    // up as changed content.
    const QString target = LYDataFile("elsewhere.txt");
    LYWriteTestFile(target, "untouched");
    const QString path = leasePath();
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);

    ASSERT_TRUE(WHWrite(path, lease(77, "5:6")));
    EXPECT_EQ(LYReadTestFile(target), "untouched");
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(WHRead(path));
}

TEST_F(HotkeyLeaseTest, FailedWriteLeavesTheOldFile) {
    const QString path = leasePath();
    ASSERT_TRUE(WHWrite(path, lease(77, "5:6")));
    const QByteArray before = LYReadTestFile(path);
    // A point has no form in a property list, so the conversion fails. The old lease must survive
    // byte for byte, since it may be the sole record of the hot keys' earlier state.
    EXPECT_FALSE(WHWrite(path, {{"owner", QVariant::fromValue(QPointF(1, 2))}}));
    EXPECT_EQ(LYReadTestFile(path), before);
    // The writer does not create missing folders; it reports failure.
    EXPECT_FALSE(WHWrite(LYDataFile("missing/") + WHLeasePrefix + "X.plist", lease(77, "5:6")));
}

TEST_F(HotkeyLeaseTest, RestorePutsBackBooleansAndOneOrZeroOnly) {
    struct Case {
        const char *name;
        QVariant original;
        bool restores;
        std::pair<bool, bool> after;
    };
    // Restoring is all or nothing. The row with the number 2 also holds a valid true for "2", yet
    // both hot keys stay off, so the whole map has to be checked before the first change. The
    // integer row runs the other way round from its neighbours, 0 then 1, which would expose
    // swapped keys.
    const Case cases[] = {
        {"Booleans", QVariantMap{{"1", true}, {"2", false}}, true, {true, false}},
        {"integers 1 and 0", QVariantMap{{"1", qint64(0)}, {"2", qint64(1)}}, true, {false, true}},
        {"reals 1.0 and 0.0", QVariantMap{{"1", 1.0}, {"2", 0.0}}, true, {true, false}},
        {"a number other than 1 or 0", QVariantMap{{"1", qint64(2)}, {"2", true}}, false, {false, false}},
        {"a text", QVariantMap{{"1", "1"}, {"2", true}}, false, {false, false}},
        {"a third entry", QVariantMap{{"1", true}, {"2", true}, {"3", true}}, false, {false, false}},
        {"one entry", QVariantMap{{"1", true}}, false, {false, false}},
        {"not a dictionary", QVariantList{true, true}, false, {false, false}},
        {"missing", QVariant(), false, {false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a hot key restored by one row would still be on in the next and spoil its
        // expected result.
        switchBothOff();
        QVariantMap restoring = lease(77, "5:6");
        // lease() always fills in an original, so it is taken out first; the last row then has no
        // such entry at all.
        restoring.remove("original");
        if (c.original.isValid())
            restoring.insert("original", c.original);
        EXPECT_EQ(WHRestore(restoring), c.restores);
        EXPECT_EQ(hotKeyStates(), c.after);
    }
}

TEST_F(HotkeyLeaseTest, RestoreFailsWhenTheHotKeysCannotBeSetOrRead) {
    switchBothOff();
    hotKeys.setRefusesChanges(true);
    EXPECT_FALSE(WHRestore(lease(77, "5:6"))) << "a value that does not read back as set";
    hotKeys.setRefusesChanges(false);
    hotKeys.setAvailable(false);
    EXPECT_FALSE(WHRestore(lease(77, "5:6")));
    // Made available again before the check, which reads the states through the same object.
    hotKeys.setAvailable(true);
    EXPECT_EQ(hotKeyStates(), std::pair(false, false));
}

TEST_F(HotkeyLeaseTest, SweepGivesBackWhatDeadOwnersLeftAndKeepsTheRest) {
    // Far above the process ids a system hands out, so a lease with this owner counts as
    // abandoned.
    constexpr qint32 noSuchProcess = std::numeric_limits<qint32>::max();
    const qint32 self = qint32(::getpid());
    struct Case {
        const char *name;
        QString fileName;
        std::function<void(const QString &path)> make;
        bool kept;
        std::pair<bool, bool> after;
    };
    // The returned function keeps its own copy of the content, because the map built for the row
    // is gone by the time the loop runs it.
    const auto writeLease = [](const QVariantMap &content) {
        return [content](const QString &path) { ASSERT_TRUE(WHWrite(path, content)); };
    };
    const QString name = WHLeasePrefix + "A.plist";
    // A stale lease is deleted only when nothing is left to give back. One already marked restored
    // goes without the hot keys being touched, hence false and false. One whose original holds the
    // text "on" cannot be restored and is kept. In the second row the process id is alive, but the
    // stamp "1:1" is not that of the test process, so the owner counts as gone.
    const Case cases[] = {
        {"armed, owner gone", name, writeLease(lease(noSuchProcess, "1:1")), false, {true, true}},
        {"armed, owner's id reused", name, writeLease(lease(self, "1:1")), false, {true, true}},
        {"restore asked, owner gone",
         name,
         writeLease(lease(noSuchProcess, "1:1", bothOn(), WHPhaseRestore)),
         false,
         {true, true}},
        {"armed with no stamp, owner gone", name, writeLease(lease(noSuchProcess, "")), false, {true, true}},
        {"restored by its guardian",
         name,
         writeLease(lease(noSuchProcess, "1:1", bothOn(), WHPhaseRestored)),
         false,
         {false, false}},
        {"owner alive", name, writeLease(lease(self, ownStamp())), true, {false, false}},
        {"restore fails",
         name,
         writeLease(lease(noSuchProcess, "1:1", {{"1", "on"}, {"2", true}})),
         true,
         {false, false}},
        {"link to a stale lease",
         name,
         [&](const QString &path) {
             // The target is a genuine stale lease under a name that is not a lease's. If the
             // sweep followed the link, the hot keys would come back on and the row would fail.
             const QString real = LYDataFile("real.plist");
             ASSERT_TRUE(WHWrite(real, lease(noSuchProcess, "1:1")));
             ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(path).constData()),
                       0);
         },
         true,
         {false, false}},
        {"other name",
         "window-hotkey-lease.plist.bak",
         writeLease(lease(noSuchProcess, "1:1")),
         true,
         {false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(LYDataFolder()).removeRecursively();
        ASSERT_TRUE(LYEnsureDataFolder(nullptr));
        switchBothOff();
        const QString path = LYDataFile(c.fileName);
        c.make(path);
        // Every row gets a ready file, which must share the fate of its lease: deleted with it or
        // kept with it.
        LYWriteTestFile(WHReadyPath(path), "ready");

        WHSweepStaleLeases();
        // exists() follows links and is false for one whose target is gone, so the link itself is
        // asked about as well.
        EXPECT_EQ(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), c.kept);
        EXPECT_EQ(QFileInfo::exists(WHReadyPath(path)), c.kept);
        EXPECT_EQ(hotKeyStates(), c.after);
    }
}

TEST_F(HotkeyLeaseTest, NewLeaseRecordsTheOwnerAndTheStateFound) {
    // One hot key is off beforehand, so the recorded original must be false and true. A lease that
    // simply assumed both were on would fail.
    hotKeys.setEnabled(LYSymbolicHotKeyCommandTab, false);
    QString path;
    QVariantMap made;
    ASSERT_TRUE(WHCreateLease(&path, &made));

    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const QFileInfo file(path);
    EXPECT_EQ(file.path(), LYDataFolder());
    ASSERT_TRUE(file.fileName().startsWith(WHLeasePrefix) && file.fileName().endsWith(".plist"));
    // Cuts the prefix from the front and the six characters of ".plist" from the end, which leaves
    // the id.
    const QString nameID = file.fileName().mid(WHLeasePrefix.size()).chopped(6);
    EXPECT_TRUE(uuid.match(nameID).hasMatch()) << nameID.toStdString();
    EXPECT_EQ(modeOf(path), 0600u);

    const std::optional<QVariantMap> stored = WHRead(path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, made);
    EXPECT_EQ(made.value("owner"), QVariant(qint64(::getpid())));
    EXPECT_EQ(made.value("stamp"), QVariant(ownStamp()));
    EXPECT_FALSE(ownStamp().isEmpty());
    EXPECT_TRUE(uuid.match(WHToken(made)).hasMatch());
    // The token is an id of its own, so knowing the file name does not give the token.
    EXPECT_NE(WHToken(made), nameID);
    EXPECT_EQ(made.value("phase"), QVariant(WHPhaseArmed));
    EXPECT_EQ(made.value("original"), QVariant(QVariantMap{{"1", false}, {"2", true}}));
    EXPECT_TRUE(WHOwnerAlive(made));
}

TEST_F(HotkeyLeaseTest, NoLeaseWithoutSymbolicHotKeys) {
    hotKeys.setAvailable(false);
    QString path;
    QVariantMap made;
    EXPECT_FALSE(WHCreateLease(&path, &made));
    EXPECT_TRUE(path.isEmpty());
    // A refused take-over leaves nothing on disk, not even a hidden temporary file.
    EXPECT_TRUE(QDir(LYDataFolder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

} // namespace
