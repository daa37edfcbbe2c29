#include "appswitcher/LYManicoSnapshot.h"

#include "appswitcher/LYManicoImport.h"
#include "base/Dispatch.h"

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

std::unique_ptr<LYManicoSnapshot> LYManicoSnapshot::take(const QString &path, LYError *error) {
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
    return std::unique_ptr<LYManicoSnapshot>(new LYManicoSnapshot(memory.release()));
}

LYManicoSnapshot::~LYManicoSnapshot() {
    sqlite3_close(database_);
}
