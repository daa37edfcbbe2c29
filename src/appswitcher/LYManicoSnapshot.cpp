#include "appswitcher/LYManicoSnapshot.h"

#include "appswitcher/LYManicoImport.h"
#include "base/Dispatch.h"
#include "base/LYFileBytes.h"
#include "base/LYJsonFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace {

// Closes whatever handle an open returned, also after a failed open.
struct Connection {
    ~Connection() { sqlite3_close(handle); }
    sqlite3 *release() { return std::exchange(handle, nullptr); }
    sqlite3 *handle = nullptr;
};

// SQLite's own busy time-out sleeps on the real clock; this one waits through
// the dispatch layer in the same growing steps, up to the same total.
int waitWhileBusy(void *, int attempt) {
    static constexpr int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int count = int(std::size(delays));
    const int limit = int(LYManicoSnapshot::kBusyTimeout * 1000);
    int waited = 0;
    for (int i = 0; i < std::min(attempt, count); ++i)
        waited += delays[i];
    if (attempt >= count)
        waited += (attempt - count) * delays[count - 1];
    if (waited >= limit)
        return 0;
    const int delay = std::min(delays[std::min(attempt, count - 1)], limit - waited);
    LYQueueSleep(delay / 1000.0);
    return 1;
}

} // namespace

// SQLite's hard heap limit holds for the whole process: it is set for the
// snapshot's life and given back after. The import is the program's only
// user of SQLite.
class LYManicoSnapshot::HeapLimit {
  public:
    HeapLimit()
        : previousSoft_(sqlite3_soft_heap_limit64(-1)), previous_(sqlite3_hard_heap_limit64(kHeapLimit)) {}
    ~HeapLimit() {
        sqlite3_hard_heap_limit64(previous_);
        sqlite3_soft_heap_limit64(previousSoft_);
    }
    HeapLimit(const HeapLimit &) = delete;
    HeapLimit &operator=(const HeapLimit &) = delete;

  private:
    sqlite3_int64 previousSoft_;
    sqlite3_int64 previous_;
};

namespace {

// The file to read for path: the file there, or the regular file a symbolic
// link there leads to (the user put the link there, and the file is only
// read). A link to anything else stays, to be refused with its cause.
QString databaseFile(const QString &path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    return !target.isEmpty() && QFileInfo(target).isFile() ? target : path;
}

// Why the file cannot be the database; Read when it opens as one that may be.
// Opened without waiting and without following a link at the file itself,
// and closed before SQLite opens it (a close drops the process's locks on the
// file, and none are held yet).
LYFileBytes probe(const QString &path) {
    const std::string name = QFile::encodeName(path).toStdString();
    LYFileBytes file = LYCheckRegularFile(name, O_NOFOLLOW, LYManicoSnapshot::kMaxFileBytes);
    // The open answers ELOOP for any link there: a loop, one to nothing, or one that leads to a file.
    struct stat info {};
    if (file.status == LYFileBytes::Status::System && file.error == ELOOP &&
        ::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (::stat(name.c_str(), &info) != 0) {
            file.error = errno;
        } else {
            file.status = LYFileBytes::Status::NotRegular;
            file.mode = S_IFLNK;
        }
    }
    return file;
}

bool isMissing(const LYFileBytes &file) {
    return file.status == LYFileBytes::Status::Missing ||
           (file.status == LYFileBytes::Status::System && file.error == ENOTDIR);
}

bool isBusy(int code) {
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// A write of Manico's was cut short (Manico killed in a transaction): its hot
// journal asks the next reader to roll the file back, which a read-only
// connection may not; the next one that may write (Manico's) does.
bool isUnfinishedWrite(int code) {
    return code == SQLITE_READONLY_ROLLBACK;
}

// Why SQLite could not use the file, in the interface's language.
QString sqliteCause(int code, int systemError) {
    switch (code & 0xFF) {
    case SQLITE_NOTADB:
        return QStringLiteral("不是 SQLite 数据库");
    case SQLITE_CORRUPT:
        return QStringLiteral("数据库已损坏");
    case SQLITE_NOMEM:
        return LYSystemErrorText(ENOMEM);
    case SQLITE_IOERR:
        return LYSystemErrorText(systemError != 0 ? systemError : EIO);
    default:
        break;
    }
    if (systemError != 0)
        return LYSystemErrorText(systemError);
    return QStringLiteral("SQLite 错误 %1（%2）").arg(code).arg(QString::fromUtf8(sqlite3_errstr(code)));
}

std::unique_ptr<LYManicoSnapshot> refuse(LYError *error, int code, const QString &text) {
    LYImportError(error, code, text);
    return nullptr;
}

std::unique_ptr<LYManicoSnapshot> unusable(LYError *error, int code, const QString &path,
                                           const QString &cause) {
    LYImportFileError(error, code, LYFileErrorText(QStringLiteral("无法读取文件"), path, cause));
    return nullptr;
}

struct Copy {
    enum Outcome { Done, NotStarted, Busy, Failed } outcome;
    int code = SQLITE_OK; // what failed
};

// Runs on the snapshot's queue: pauses there consume the dispatch layer's time.
Copy copyInto(sqlite3 *memory, sqlite3 *file) {
    sqlite3_backup *backup = sqlite3_backup_init(memory, "main", file, "main");
    if (!backup)
        return {Copy::NotStarted};
    const double started = LYUptime();
    int step = SQLITE_OK;
    do {
        step = sqlite3_backup_step(backup, LYManicoSnapshot::kPagesPerStep);
        if (isBusy(step))
            LYQueueSleep(LYManicoSnapshot::kBusyPause);
    } while ((step == SQLITE_OK || isBusy(step)) && LYUptime() - started < LYManicoSnapshot::kCopyTimeLimit);
    const int finished = sqlite3_backup_finish(backup);
    if (step == SQLITE_DONE && finished == SQLITE_OK)
        return {Copy::Done};
    // A copy still going, or held up, when time ran out: Manico is writing (a
    // write restarts the copy).
    const int failed = step == SQLITE_DONE || step == SQLITE_OK || isBusy(step) ? finished : step;
    if (failed == SQLITE_OK || isBusy(failed) || isUnfinishedWrite(failed))
        return {Copy::Busy};
    return {Copy::Failed, failed};
}

} // namespace

std::unique_ptr<LYManicoSnapshot> LYManicoSnapshot::take(const QString &givenPath, LYError *error) {
    // Links are the user's own arrangement; SQLite's no-follow open refuses a
    // link anywhere in the path, so it sees the resolved path, and the file
    // that ends it is judged on its own. Manico's journal lies beside it.
    const QString path = databaseFile(LYResolvedLocation(givenPath));
    const LYFileBytes file = probe(path);
    if (isMissing(file))
        return refuse(error, 21, "本机未找到 Manico 配置数据库。");
    if (file.status != LYFileBytes::Status::Read)
        return unusable(error, 22, givenPath, LYFileReadFaultText(file));
    Connection database;
    if (const int opened =
            sqlite3_open_v2(QFile::encodeName(path).constData(), &database.handle,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
        opened != SQLITE_OK)
        return unusable(error, 22, givenPath, sqliteCause(opened, sqlite3_system_errno(database.handle)));
    sqlite3_busy_handler(database.handle, waitWhileBusy, nullptr);

    // Held before the copy: the copy and everything read from it count.
    std::unique_ptr<HeapLimit> heapLimit = std::make_unique<HeapLimit>();
    Connection memory;
    if (sqlite3_open_v2(":memory:", &memory.handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return refuse(error, 23, "无法创建 Manico 配置的内存快照。");

    Copy copy{Copy::NotStarted};
    LYSerialQueue queue(QStringLiteral("local.lanye.manico-import"));
    queue.sync([&] { copy = copyInto(memory.handle, database.handle); });
    switch (copy.outcome) {
    case Copy::NotStarted:
        return refuse(error, 24, "无法创建一致的 Manico 配置快照。");
    case Copy::Busy:
        return refuse(error, 24, "Manico 配置正在更新，未能获取一致快照，请稍后重试。");
    case Copy::Failed:
        return unusable(error, 24, givenPath, sqliteCause(copy.code, 0));
    case Copy::Done:
        break;
    }
    sqlite3_exec(memory.handle, "PRAGMA query_only=ON", nullptr, nullptr, nullptr);
    std::unique_ptr<LYManicoSnapshot> snapshot(new LYManicoSnapshot(memory.release(), std::move(heapLimit)));
    snapshot->confine();
    return snapshot;
}

LYManicoSnapshot::LYManicoSnapshot(sqlite3 *database, std::unique_ptr<HeapLimit> heapLimit)
    : database_(database), heapLimit_(std::move(heapLimit)) {}

LYManicoSnapshot::~LYManicoSnapshot() {
    sqlite3_close(database_);
}

// The schema is Manico's file, read as it is: what it defines runs only as
// far as the bounds below allow.
void LYManicoSnapshot::confine() {
    // Functions with side effects never run from views, triggers or columns
    // that the schema defines.
    sqlite3_db_config(database_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Sorts and intermediate results stay in memory, under the heap limit,
    // and never reach a temporary file.
    sqlite3_exec(database_, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    sqlite3_progress_handler(database_, kStepsPerCheck, &LYManicoSnapshot::countSteps, this);
}

int LYManicoSnapshot::countSteps(void *context) {
    auto *snapshot = static_cast<LYManicoSnapshot *>(context);
    // Non-zero interrupts the statement that is running.
    return ++snapshot->checks_ > kMaxSteps / kStepsPerCheck ? 1 : 0;
}
