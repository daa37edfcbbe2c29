/*
 * Each wait blocks in poll() on a descriptor the kernel makes readable: a pidfd for a process's
 * end, an inotify descriptor for a folder. The seconds given become one monotonic deadline, which
 * readableBefore measures against on each turn, so repeated wakes do not lengthen a wait.
 * LYWaitForExit builds on LYWaitForEnd, which leaves the status uncollected.
 */
#include "support/LYProcessWait.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Polls fd for input until it is readable or the deadline passed.
bool readableBefore(int fd, double deadline) {
    for (;;) {
        const double left = deadline - monotonicNow();
        if (left <= 0)
            return false;
        pollfd entry{fd, POLLIN, 0};
        // The added millisecond makes up for the truncation: with 0.4 ms left the poll waits 1 ms,
        // where a timeout of 0 would spin until the deadline.
        const int answer = ::poll(&entry, 1, int(left * 1000) + 1);
        if (answer > 0)
            return true;
        if (answer < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

bool LYWaitForEnd(pid_t pid, double seconds) {
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return errno == ESRCH; // already gone and collected
    const bool ended = readableBefore(pidfd, monotonicNow() + seconds);
    ::close(pidfd);
    return ended;
}

std::optional<int> LYWaitForExit(pid_t pid, double seconds) {
    if (!LYWaitForEnd(pid, seconds))
        return std::nullopt;
    int status = 0;
    pid_t answer = 0;
    // The process has ended, so this collects its status at once; only a signal handler's
    // interruption calls for another try.
    do
        answer = ::waitpid(pid, &status, 0);
    while (answer < 0 && errno == EINTR);
    if (answer != pid || !WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

bool LYWaitForFolder(const QString &folder, const std::function<bool()> &condition, double seconds) {
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0)
        return condition();
    ::inotify_add_watch(watch, QFile::encodeName(folder).constData(),
                        IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB);
    const double deadline = monotonicNow() + seconds;
    // Checked only after the watch is in place: a change between this check and the poll is queued
    // and wakes it.
    bool holds = condition();
    while (!holds && readableBefore(watch, deadline)) {
        char events[4096];
        // What changed does not matter, but events left unread would keep the descriptor readable
        // and turn the wait into a spin.
        while (::read(watch, events, sizeof events) > 0) {
        }
        holds = condition();
    }
    ::close(watch);
    return holds || condition();
}

LYOpenWatch::LYOpenWatch(const QString &path)
    : watch_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)),
      name_(QFile::encodeName(QFileInfo(path).fileName())) {
    ::inotify_add_watch(watch_, QFile::encodeName(QFileInfo(path).path()).constData(),
                        IN_OPEN | IN_DELETE | IN_MOVED_FROM);
}

LYOpenWatch::~LYOpenWatch() {
    if (watch_ >= 0)
        ::close(watch_);
}

bool LYOpenWatch::wait(double seconds) {
    const double deadline = monotonicNow() + seconds;
    while (readableBefore(watch_, deadline)) {
        alignas(inotify_event) char events[4096];
        ssize_t length = 0;
        while ((length = ::read(watch_, events, sizeof events)) > 0) {
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                if (event->len > 0 && name_ == event->name)
                    return true;
                // Records vary in length: len counts the name with its padding, so a 16-byte
                // header with a len of 16 puts the next record 32 bytes on.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }
    return false;
}

LYSubreaperScope::LYSubreaperScope() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

LYSubreaperScope::~LYSubreaperScope() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}
