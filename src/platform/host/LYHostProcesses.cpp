/*
 * Starts child processes, watches a process for its exit and stamps a process with its start time.
 * A stamp joins the boot time from /proc/stat with the start ticks from /proc/<pid>/stat, so a
 * later process that is given the same number gets another stamp. Children are collected by
 * polling isRunning(), while an exit watch blocks in epoll for up to a given time and needs
 * watch() before wait() can report anything. Failures come back as empty values, null or false.
 */
#include "platform/host/LYHostProcesses.h"

#include "base/LYFileBytes.h"

#include <cerrno>
#include <charconv>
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
constexpr int64_t LYProcReadLimit = 4 * 1024 * 1024;

// A process that is gone and a file that cannot be read look the same to callers: both give
// nothing.
std::optional<std::string> readProcFile(const std::string &path) {
    LYFileBytes file = LYReadFileBytes(path, 0, LYProcReadLimit, std::nullopt);
    if (file.status != LYFileBytes::Status::Read)
        return std::nullopt;
    // The bytes are a member of file, so without the move the return would copy them.
    return std::move(file.bytes);
}

// A decimal number that is the whole of text, blanks around it aside.
std::optional<uint64_t> decimal(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, last - first + 1);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "12x" leaves end short of the
    // text and is refused; a value beyond 64 bits sets error.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Seconds since 1970 at which the machine booted ("btime" of /proc/stat). It
// moves only when the wall clock is set, unlike a difference of two clocks.
std::optional<uint64_t> bootTime() {
    const std::optional<std::string> stat = readProcFile("/proc/stat");
    if (!stat)
        return std::nullopt;
    const std::string_view text = *stat;
    for (size_t start = 0; start < text.size();) {
        // A last line without a newline makes find() answer npos; the minimum turns that into the
        // text's end, and start then passes it and ends the loop.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.starts_with("btime "))
            return decimal(line.substr(6));
    }
    return std::nullopt;
}

// The fields of text split at single spaces, empty ones kept.
std::vector<std::string_view> fieldsOf(std::string_view text) {
    // The views point into text, which must outlive them. "a  b" gives "a", "" and "b"; empty text
    // gives one empty field.
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t end = text.find(' ', start);
        fields.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

// Owns the duty of collecting one child. Once waitpid has collected it the system may give its
// number to another process, so ended_ keeps the number from being asked about again.
class HostChildProcess : public LYChildProcess {
  public:
    explicit HostChildProcess(pid_t pid) : pid_(pid) {}
    // Collects a child that has already ended, so that no zombie stays behind; one still running
    // is neither waited for nor stopped.
    ~HostChildProcess() override { isRunning(); }

    int32_t processID() const override { return pid_; }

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

// Owns the epoll queue and the pidfd, and watches one process at most: once a pidfd is open,
// further watch() calls are refused.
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

    bool watch(int32_t pid) override {
        if (pid <= 0 || pidfd_ >= 0)
            return false;
        // A pidfd turns readable once its process has exited.
        pidfd_ = int(::syscall(SYS_pidfd_open, pid, 0));
        // This is also the answer for a process already gone and collected. pidfd_ stays negative,
        // so watch() may be called again.
        if (pidfd_ < 0)
            return false;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLONESHOT;
        return ::epoll_ctl(queue_, EPOLL_CTL_ADD, pidfd_, &event) == 0;
    }

    bool wait(double seconds) override {
        epoll_event event{};
        // Rounded to the nearest millisecond: 0.25 gives 250, 0.0004 gives 0. Negative times
        // become 0, because epoll_wait would take -1 as waiting without end.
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

LYHostProcesses::LYHostProcesses(std::string executable) : executable_(std::move(executable)) {}

int32_t LYHostProcesses::processID() {
    return ::getpid();
}

int32_t LYHostProcesses::parentProcessID() {
    return ::getppid();
}

std::string LYHostProcesses::executablePath() {
    if (!executable_.empty())
        return executable_;
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer may
    // hold only part of it and is refused.
    if (length <= 0 || size_t(length) >= sizeof path)
        return {};
    return std::string(path, size_t(length));
}

std::optional<std::string> LYHostProcesses::startStamp(int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    const std::optional<std::string> stat = readProcFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return std::nullopt;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses,
    // so the fields start after the last ')'. Start time is field 22, in clock
    // ticks since boot.
    const size_t nameEnd = stat->rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    // nameEnd + 2 skips ") ", so fields[0] is field 3, the state, and field 22 is fields[19]. The
    // minimum keeps substr from throwing when the text ends at the parenthesis.
    const std::vector<std::string_view> fields =
        fieldsOf(std::string_view(*stat).substr(std::min(nameEnd + 2, stat->size())));
    if (fields.size() < 20)
        return std::nullopt;
    // A zombie has ended; only its parent has not collected it yet.
    if (fields[0] == "Z" || fields[0] == "X" || fields[0] == "x")
        return std::nullopt;
    const std::optional<uint64_t> ticks = decimal(fields[19]);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    const std::optional<uint64_t> boot = bootTime();
    if (!ticks || perSecond <= 0 || !boot)
        return std::nullopt;
    const uint64_t hz = uint64_t(perSecond);
    // With boot 1000, 12345 ticks and 100 ticks a second this is 1000 + 123 = 1123, and the
    // remaining 45 ticks make 450000 microseconds: "1123:450000".
    const uint64_t seconds = *boot + *ticks / hz;
    const uint64_t microseconds = *ticks % hz * 1'000'000 / hz;
    return std::to_string(seconds) + ":" + std::to_string(microseconds);
}

std::unique_ptr<LYChildProcess> LYHostProcesses::spawn(const std::string &executable,
                                                       const std::vector<std::string> &arguments) {
    std::vector<std::string> strings{executable};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    // Filled only once strings is complete, since a growing vector would move the strings and
    // leave these pointers dangling.
    std::vector<char *> argv;
    for (std::string &string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order added: output must be open before error is made a copy of it,
    // and everything from 3 up is closed last.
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
    // The actions of these two signals cannot be changed, so they are left out of the set.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &all);

    pid_t pid = 0;
    // The path is used as given, without a search through PATH. Failure is the returned number,
    // not errno.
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
    // 1.25 seconds becomes 1 second and 250,000,000 nanoseconds.
    timespec left{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
    // nanosleep writes the time still left back into left, so a sleep cut off by a signal goes on
    // with the rest only.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
