#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>

// Waits for real processes of a test. Each wait ends on the event it waits for
// (a process's end, a change in a folder) and gives up only after a generous
// bound, which is no timing assertion: a test that reaches it has failed.

inline constexpr double LYProcessWaitBound = 60;

// Waits until process pid (any process, not only a child) has ended.
bool LYWaitForEnd(pid_t pid, double seconds = LYProcessWaitBound);

// Waits until the child pid (or an orphan adopted by this process) has ended,
// collects it, and answers its exit status; nullopt when it was killed by a
// signal or did not end in time.
std::optional<int> LYWaitForExit(pid_t pid, double seconds = LYProcessWaitBound);

// Waits until condition() holds, checking it again whenever an entry of
// folder is created, written, renamed or removed.
bool LYWaitForFolder(const QString &folder, const std::function<bool()> &condition,
                     double seconds = LYProcessWaitBound);

// Watches, from its creation on, for a process to open the file at path or to
// remove it: a test makes it before it starts the process (or thread) that
// does, so that it cannot come too late.
class LYOpenWatch {
  public:
    explicit LYOpenWatch(const QString &path);
    ~LYOpenWatch();
    LYOpenWatch(const LYOpenWatch &) = delete;
    LYOpenWatch &operator=(const LYOpenWatch &) = delete;

    // Waits until that happened; false when it did not in time.
    bool wait(double seconds = LYProcessWaitBound);

  private:
    int watch_;
    QByteArray name_;
};

// While it lives, orphans of this process's descendants become its children,
// so a test can collect the exit status of a process whose parent it killed.
class LYSubreaperScope {
  public:
    LYSubreaperScope();
    ~LYSubreaperScope();
    LYSubreaperScope(const LYSubreaperScope &) = delete;
    LYSubreaperScope &operator=(const LYSubreaperScope &) = delete;
};
