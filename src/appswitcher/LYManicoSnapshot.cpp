#include "appswitcher/LYManicoSnapshot.h"

#include "appswitcher/LYManicoImport.h"
#include "base/Dispatch.h"
#include "base/LYJsonFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <sqlite3.h>
#include <sys/stat.h>
#include <utility>

namespace {

const QString kCannotOpen = QStringLiteral("无法只读打开 Manico 配置，请确认本机已安装并使用过 Manico。");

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

enum class FileState { Missing, Refused, Present };

FileState inspect(const QString &path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Present;
    // A link, folder or pipe is refused here: opening a pipe would block.
    if (!S_ISREG(info.st_mode) || info.st_size > LYManicoSnapshot::kMaxFileBytes)
        return FileState::Refused;
    return FileState::Present;
}

std::unique_ptr<LYManicoSnapshot> refuse(LYError *error, int code, const QString &text) {
    LYImportError(error, code, text);
    return nullptr;
}

enum class Copy { Done, NotStarted, Incomplete };

// Runs on the snapshot's queue: pauses there consume the dispatch layer's time.
Copy copyInto(sqlite3 *memory, sqlite3 *file) {
    sqlite3_backup *backup = sqlite3_backup_init(memory, "main", file, "main");
    if (!backup)
        return Copy::NotStarted;
    const double started = LYUptime();
    int step = SQLITE_OK;
    do {
        step = sqlite3_backup_step(backup, LYManicoSnapshot::kPagesPerStep);
        if (step == SQLITE_BUSY || step == SQLITE_LOCKED)
            LYQueueSleep(LYManicoSnapshot::kBusyPause);
    } while ((step == SQLITE_OK || step == SQLITE_BUSY || step == SQLITE_LOCKED) &&
             LYUptime() - started < LYManicoSnapshot::kCopyTimeLimit);
    const int finished = sqlite3_backup_finish(backup);
    return step == SQLITE_DONE && finished == SQLITE_OK ? Copy::Done : Copy::Incomplete;
}

} // namespace

std::unique_ptr<LYManicoSnapshot> LYManicoSnapshot::take(const QString &givenPath, LYError *error) {
    // Folder links above the file are the user's own arrangement; SQLite's
    // no-follow open refuses a link anywhere in the path, so it sees the
    // resolved folder and judges only the file itself.
    const QString path = LYResolvedLocation(givenPath);
    switch (inspect(path)) {
    case FileState::Missing:
        return refuse(error, 21, "本机未找到 Manico 配置数据库。");
    case FileState::Refused:
        return refuse(error, 22, kCannotOpen);
    case FileState::Present:
        break;
    }
    Connection file;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &file.handle,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK)
        return refuse(error, 22, kCannotOpen);
    sqlite3_busy_handler(file.handle, waitWhileBusy, nullptr);

    // Held before the copy: the copy and everything read from it count.
    std::unique_ptr<HeapLimit> heapLimit = std::make_unique<HeapLimit>();
    Connection memory;
    if (sqlite3_open_v2(":memory:", &memory.handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return refuse(error, 23, "无法创建 Manico 配置的内存快照。");

    Copy copy = Copy::NotStarted;
    LYSerialQueue queue(QStringLiteral("local.lanye.manico-import"));
    queue.sync([&] { copy = copyInto(memory.handle, file.handle); });
    switch (copy) {
    case Copy::NotStarted:
        return refuse(error, 24, "无法创建一致的 Manico 配置快照。");
    case Copy::Incomplete:
        return refuse(error, 24, "Manico 配置正在更新，未能获取一致快照，请稍后重试。");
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
