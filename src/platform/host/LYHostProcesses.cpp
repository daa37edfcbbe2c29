#include "platform/host/LYHostProcesses.h"

#include "base/LYJsonFile.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace {

// /proc/stat lists every CPU and interrupt; this bounds it generously.
constexpr qint64 LYProcReadLimit = 4 * 1024 * 1024;

std::optional<QByteArray> readProcFile(const QString &path) {
    QByteArray bytes;
    QString message;
    if (LYReadBoundedFile(path, LYProcReadLimit, &bytes, &message) != LYReadStatus::Read)
        return std::nullopt;
    return bytes;
}

// Seconds since 1970 at which the machine booted ("btime" of /proc/stat). It
// moves only when the wall clock is set, unlike a difference of two clocks.
std::optional<quint64> bootTime() {
    const std::optional<QByteArray> stat = readProcFile(QStringLiteral("/proc/stat"));
    if (!stat)
        return std::nullopt;
    for (const QByteArray &line : stat->split('\n')) {
        if (!line.startsWith("btime "))
            continue;
        bool ok = false;
        const quint64 seconds = line.mid(6).trimmed().toULongLong(&ok);
        return ok ? std::optional(seconds) : std::nullopt;
    }
    return std::nullopt;
}

class HostChildProcess : public LYChildProcess {
  public:
    explicit HostChildProcess(pid_t pid) : pid_(pid) {}
    ~HostChildProcess() override { isRunning(); }

    qint32 processID() const override { return pid_; }

    bool isRunning() override {
        if (ended_)
            return false;
        int status = 0;
        pid_t answer = 0;
        do
            answer = ::waitpid(pid_, &status, WNOHANG);
        while (answer < 0 && errno == EINTR);
        if (answer == 0)
            return true;
        // Collected now, or by someone else before: either way it has ended.
        ended_ = true;
        return false;
    }

  private:
    pid_t pid_;
    bool ended_ = false;
};

class HostExitWatch : public LYExitWatch {
  public:
    explicit HostExitWatch(int queue) : queue_(queue) {}
    ~HostExitWatch() override {
        if (pidfd_ >= 0)
            ::close(pidfd_);
        ::close(queue_);
    }
    HostExitWatch(const HostExitWatch &) = delete;
    HostExitWatch &operator=(const HostExitWatch &) = delete;

    bool watch(qint32 pid) override {
        if (pid <= 0 || pidfd_ >= 0)
            return false;
        // A pidfd turns readable once its process has exited.
        pidfd_ = int(::syscall(SYS_pidfd_open, pid, 0));
        if (pidfd_ < 0)
            return false;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLONESHOT;
        return ::epoll_ctl(queue_, EPOLL_CTL_ADD, pidfd_, &event) == 0;
    }

    bool wait(double seconds) override {
        epoll_event event{};
        const int milliseconds = seconds <= 0 ? 0 : int(seconds * 1000 + 0.5);
        int answer = 0;
        do
            answer = ::epoll_wait(queue_, &event, 1, milliseconds);
        while (answer < 0 && errno == EINTR);
        return answer > 0;
    }

  private:
    int queue_;
    int pidfd_ = -1;
};

} // namespace

LYHostProcesses::LYHostProcesses(QString executable) : executable_(std::move(executable)) {}

qint32 LYHostProcesses::processID() {
    return ::getpid();
}

qint32 LYHostProcesses::parentProcessID() {
    return ::getppid();
}

QString LYHostProcesses::executablePath() {
    if (!executable_.isEmpty())
        return executable_;
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || size_t(length) >= sizeof path)
        return {};
    return QFile::decodeName(QByteArray(path, length));
}

std::optional<QString> LYHostProcesses::startStamp(qint32 pid) {
    if (pid <= 0)
        return std::nullopt;
    const std::optional<QByteArray> stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat)
        return std::nullopt;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses,
    // so the fields start after the last ')'. Start time is field 22, in clock
    // ticks since boot.
    const qsizetype nameEnd = stat->lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat->mid(nameEnd + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    // A zombie has ended; only its parent has not collected it yet.
    if (fields[0] == "Z" || fields[0] == "X" || fields[0] == "x")
        return std::nullopt;
    bool ok = false;
    const quint64 ticks = fields[19].toULongLong(&ok);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    const std::optional<quint64> boot = bootTime();
    if (!ok || perSecond <= 0 || !boot)
        return std::nullopt;
    const quint64 hz = quint64(perSecond);
    const quint64 seconds = *boot + ticks / hz;
    const quint64 microseconds = ticks % hz * 1'000'000 / hz;
    return QStringLiteral("%1:%2").arg(seconds).arg(microseconds);
}

std::unique_ptr<LYChildProcess> LYHostProcesses::spawn(const QString &executable,
                                                       const QStringList &arguments) {
    std::vector<QByteArray> strings{QFile::encodeName(executable)};
    for (const QString &argument : arguments)
        strings.push_back(argument.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // Its own session, no blocked signals and every signal at its default:
    // nothing of this process's terminal or signal handling reaches it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &all);

    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return nullptr;
    return std::make_unique<HostChildProcess>(pid);
}

std::unique_ptr<LYExitWatch> LYHostProcesses::makeExitWatch() {
    const int queue = ::epoll_create1(EPOLL_CLOEXEC);
    if (queue < 0)
        return nullptr;
    return std::make_unique<HostExitWatch>(queue);
}

void LYHostProcesses::pause(double seconds) {
    if (seconds <= 0)
        return;
    timespec left{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
