/*
 * Runs the bounded read, the JSON parser and writers, the atomic and store writes, the backup and
 * the path resolver against real files. The fixture gives each file test a temporary folder of its
 * own, so a test can count the entries there to show that a call left nothing behind. A failure
 * shows in the call's result, and its reason in a message string the caller passes in. Backup
 * names can be foretold only while a scoped UUID sequence is alive.
 */
#include "base/LYJsonFile.h"
#include "base/LYScopedUUIDSequence.h"
#include "support/LYFileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// GoogleTest builds a new fixture object for every test, so files written by one test are never
// seen by another, and the folder goes when the object does.
class JsonFileTest : public ::testing::Test {
  protected:
    QString file(const QString &name) const { return dir.path() + "/" + name; }
    // Replaces what the file held, since WriteOnly alone truncates. The bytes are flushed when f
    // closes at the end, so a test can read them at once. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void write(const QString &name, const QByteArray &bytes) const {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(JsonFileTest, BoundedReadTellsMissingReadAndRefused) {
    QByteArray bytes;
    QString message;
    EXPECT_EQ(LYReadBoundedFile(file("absent.json"), 10, &bytes, &message), LYReadStatus::Missing);

    write("small.json", "0123456789");
    // The limit is inclusive: ten bytes pass a limit of 10, and the same ten are refused at 9
    // below.
    EXPECT_EQ(LYReadBoundedFile(file("small.json"), 10, &bytes, &message), LYReadStatus::Read);
    EXPECT_EQ(bytes, "0123456789");

    EXPECT_EQ(LYReadBoundedFile(file("small.json"), 9, &bytes, &message), LYReadStatus::Failed);
    EXPECT_FALSE(message.isEmpty());

    // Emptied first, so that a text found afterwards must come from the call on the folder and not
    // from the one before.
    message.clear();
    EXPECT_EQ(LYReadBoundedFile(dir.path(), 1000, &bytes, &message), LYReadStatus::Failed);
    EXPECT_FALSE(message.isEmpty());

    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test instead
    // of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("fifo")).constData(), 0600), 0);
    EXPECT_EQ(LYReadBoundedFile(file("fifo"), 1000, &bytes, &message), LYReadStatus::Failed);
}

TEST_F(JsonFileTest, ParseRefusesDamageAndNonObjects) {
    QJsonObject object;
    QString message;
    EXPECT_TRUE(LYParseJsonObject(R"({"a": 1})", &object, &message));
    EXPECT_EQ(object.value("a").toInt(), 1);
    // In turn: an object cut short, an array at the root, no input at all, and a bare number,
    // which is valid JSON but no object.
    for (const QByteArray &bad :
         {QByteArray("{\"a\": "), QByteArray("[1]"), QByteArray(""), QByteArray("3")}) {
        message.clear();
        EXPECT_FALSE(LYParseJsonObject(bad, &object, &message)) << bad.constData();
        EXPECT_FALSE(message.isEmpty());
    }
}

TEST_F(JsonFileTest, AtomicWriteReplacesWith0600AndLeavesNoTemporary) {
    // The old file is given mode 0644, whatever the umask, so the 0600 checked below cannot simply
    // be what was there before.
    write("doc.json", "old");
    ::chmod(QFile::encodeName(file("doc.json")).constData(), 0644);
    QString message;
    ASSERT_TRUE(
        LYWriteFileAtomically(file("doc.json"), LYPrettyJson(QJsonObject{{"b", 2}, {"a", 1}}), &message));
    QFile f(file("doc.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // QJsonObject keeps its keys sorted, so "b" given first still comes out after "a". This writer
    // ends the text with a line feed; the ordered one does not.
    EXPECT_EQ(f.readAll(), "{\n    \"a\": 1,\n    \"b\": 2\n}\n");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file("doc.json")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Hidden files are listed too, or a leftover temporary whose name starts with a dot would go
    // unnoticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(JsonFileTest, AtomicWriteIntoMissingFolderFailsAndKeepsNothing) {
    QString message;
    EXPECT_FALSE(LYWriteFileAtomically(file("no/such/doc.json"), "x", &message));
    EXPECT_FALSE(message.isEmpty());
}

TEST_F(JsonFileTest, OrderedWriterKeepsKeyOrderWithoutTrailingLineFeed) {
    // Only the top level keeps the order given: "imported" stays before "error". The nested value
    // is a QJsonObject, which sorts its keys, so "z", "a" is written as "a", "z".
    const QByteArray text = LYPrettyJsonOrdered({{"imported", false},
                                                 {"error", "导入失败"},
                                                 {"nested", QJsonObject{{"z", 1}, {"a", QJsonArray{1, 2}}}}});
    EXPECT_EQ(text,
              QByteArray("{\n    \"imported\": false,\n    \"error\": \"导入失败\",\n    \"nested\": {\n"
                         "        \"a\": [\n            1,\n            2\n        ],\n        \"z\": 1\n"
                         "    }\n}"));
    QJsonObject back;
    QString message;
    EXPECT_TRUE(LYParseJsonObject(text, &back, &message));
    EXPECT_EQ(LYPrettyJsonOrdered({{"imported", true}}), QByteArray("{\n    \"imported\": true\n}"));
}

// A backup is a byte copy under a fresh name; the same bytes backed up again
// (an interrupted operation run again) keep the one copy, and no backup ever
// takes the name of another.
TEST_F(JsonFileTest, BackupIsByteExactKeptOnceAndNeverOverwrites) {
    // Odd spacing, a tab, CRLF and a byte that is not valid UTF-8: parsing and rewriting the
    // document, or passing it through text, would change it.
    const QByteArray original("{ \"odd\" :\t1 }\r\n\xff");
    write("src.json", original);
    QString backup;
    QString message;
    {
        // Fixes the UUID in the backup's name, so the full path can be expected: prefix, first
        // UUID of the sequence, then the source's suffix.
        LYScopedUUIDSequence uuids;
        ASSERT_TRUE(LYBackUpFile(file("src.json"), "backup-", &backup, &message));
    }
    EXPECT_EQ(backup, file("backup-" + LYScopedUUIDSequence::uuid(1) + ".json"));
    // A file that cannot be opened reads as empty, which fails the comparisons below because they
    // all expect content.
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(bytes(backup), original);

    QString again;
    // The sequence has ended, so a second copy would get another name; equal paths and a count of
    // one show the existing copy was found by its content.
    ASSERT_TRUE(LYBackUpFile(file("src.json"), "backup-", &again, &message));
    EXPECT_EQ(again, backup);
    EXPECT_EQ(QDir(dir.path()).entryList({"backup-*"}).size(), 1);

    // With new content the earlier backup no longer matches, so a new file is needed, and the
    // restarted sequence offers only a name already taken. The call must fail and leave the old
    // bytes; outside the scope the same call succeeds under a fresh name.
    write("src.json", "changed");
    {
        LYScopedUUIDSequence uuids; // the first backup's name again
        EXPECT_FALSE(LYBackUpFile(file("src.json"), "backup-", &again, &message));
    }
    EXPECT_EQ(bytes(backup), original);
    ASSERT_TRUE(LYBackUpFile(file("src.json"), "backup-", &again, &message));
    EXPECT_NE(again, backup);
    EXPECT_EQ(bytes(again), "changed");

    EXPECT_FALSE(LYBackUpFile(file("absent.json"), "backup-", &again, &message));
    EXPECT_FALSE(message.isEmpty());
}

// The system's reason alone ("File too large", "Not a directory") does not
// tell the user which file is in trouble.
TEST_F(JsonFileTest, FailuresNameTheFileTheyConcern) {
    write("occupied", "a file where a folder belongs");
    write("source.json", QByteArray(64, 'x'));
    // Each attempt must fail; file is the path, or the start of it, that the message has to
    // contain, and code the errno whose text has to end it.
    struct Case {
        const char *name;
        std::function<bool(QString *)> attempt;
        QString file;
        int code;
    };
    const Case cases[] = {
        {"folder", [&](QString *m) { return LYCreateFolders(file("occupied/sub"), m); }, file("occupied/sub"),
         ENOTDIR},
        {"write into a missing folder",
         [&](QString *m) { return LYWriteFileAtomically(file("occupied/doc.json"), "{}", m); },
         file("occupied/doc.json"), ENOTDIR},
        {"write beyond the disk's room",
         [&](QString *m) {
             // 64 bytes against a limit of 8 make the write fail partway, after a file was begun.
             // The limit is a local, so it lasts no longer than this attempt.
             LYFileSizeLimit full(8);
             return LYWriteFileAtomically(file("doc.json"), QByteArray(64, 'y'), m);
         },
         file("doc.json"), EFBIG},
        {"backup beyond the disk's room",
         [&](QString *m) {
             LYFileSizeLimit full(8);
             QString backup;
             return LYBackUpFile(file("source.json"), "backup-", &backup, m);
         },
         file("backup-"), EFBIG},
        {"backup of a missing file",
         [&](QString *m) {
             QString backup;
             return LYBackUpFile(file("absent.json"), "backup-", &backup, m);
         },
         file("absent.json"), ENOENT},
    };
    for (const Case &c : cases) {
        QString message;
        EXPECT_FALSE(c.attempt(&message)) << c.name;
        // Contains rather than equals, because a backup's name goes on with a UUID not known here;
        // its row gives only the path up to "backup-".
        EXPECT_TRUE(message.contains(c.file)) << c.name << ": " << message.toStdString();
        EXPECT_TRUE(message.endsWith(LYSystemErrorText(c.code))) << c.name << ": " << message.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"occupied", "source.json"}))
        << "no partial file or temporary file is left";
}

// A store's save replaces only a regular file of this user that its owner has
// not made read-only, and says which file and why when it will not.
TEST_F(JsonFileTest, StoreWriteLeavesWhatItMustNotReplace) {
    write("read-only.json", "{}");
    ::chmod(QFile::encodeName(file("read-only.json")).constData(), 0400);
    QDir(dir.path()).mkdir("folder.json");
    ASSERT_TRUE(QFile::link(file("read-only.json"), file("link.json")));
    const struct {
        // For the link the two differ: the path is link.json, but the message must name
        // read-only.json, the file it leads to.
        QString path;
        QString named; // the file the message names
        QString cause;
    } cases[] = {
        {file("read-only.json"), file("read-only.json"), "权限不足"},
        {file("link.json"), file("read-only.json"), "权限不足"},
        {file("folder.json"), file("folder.json"), "是文件夹，不是普通文件"},
    };
    for (const auto &c : cases) {
        QString message;
        EXPECT_FALSE(LYWriteStoreFile(c.path, "{\"new\": 1}", &message)) << c.path.toStdString();
        EXPECT_EQ(message, QStringLiteral("无法写入文件“%1”：%2").arg(c.named, c.cause));
    }
    QFile kept(file("read-only.json"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{}");
    // Renaming a new file onto the link's path would have put a regular file in its place.
    EXPECT_TRUE(QFileInfo(file("link.json")).isSymLink());
    // The three are the read-only file, the link and the folder, so no temporary stayed behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
}

TEST_F(JsonFileTest, ResolvedLocationSeesThroughFolderLinks) {
    QDir(dir.path()).mkdir("real");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(file("real")).constData(), QFile::encodeName(file("link")).constData()),
        0);
    // Neither layouts.json exists, only the folder does, so a location must resolve even before
    // its file is created.
    EXPECT_EQ(LYResolvedLocation(file("link/layouts.json")), LYResolvedLocation(file("real/layouts.json")));
    EXPECT_EQ(LYResolvedLocation(file("real/./../real/x.json")), LYResolvedLocation(file("real/x.json")));
    // Guards against an answer that stops at the folder, which would satisfy both checks above.
    EXPECT_NE(LYResolvedLocation(file("real/a.json")), LYResolvedLocation(file("real/b.json")));
}

TEST(UUIDStringTest, LooksLikeTheOriginals) {
    const QString uuid = LYNewUUIDString();
    // 32 hex digits and four hyphens make 36; the braces QUuid adds by default would make it 38.
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_EQ(uuid, uuid.toUpper());
    EXPECT_NE(uuid, LYNewUUIDString());
}

} // namespace
