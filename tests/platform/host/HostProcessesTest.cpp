/*
 * Runs real child processes to check what LYHostProcesses reports about them: start stamps,
 * session and descriptors, collection after the end, and a watch on the exit. Children that must
 * stay alive run /bin/sleep until the test sends SIGKILL; the one that ends by itself runs
 * /bin/true. The order of waiting matters: LYWaitForEnd leaves the ended child uncollected, so the
 * tests can look at that state before isRunning() collects it.
 */
#include "platform/host/LYHostProcesses.h"

#include "support/LYProcessWait.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <chrono>
#include <csignal>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Microseconds since 1970 of a "%llu:%llu" stamp.
quint64 stampMicroseconds(const std::string &stamp) {
    const QStringList parts = QString::fromStdString(stamp).split(':');
    // Numeric sums keep the order of starts where comparing text would not: "12:34" gives
    // 12,000,034 and "12:5" gives 12,000,005. A part that is absent counts as 0.
    return parts.value(0).toULongLong() * 1'000'000 + parts.value(1).toULongLong();
}

class HostProcessesTest : public ::testing::Test {
  protected:
    std::unique_ptr<LYChildProcess> sleeper() { return processes.spawn("/bin/sleep", {"60"}); }

    LYHostProcesses processes;
};

TEST_F(HostProcessesTest, StartStampTellsProcessesApartAndEndsWithTheProcess) {
    const std::optional<std::string> own = processes.startStamp(processes.processID());
    ASSERT_TRUE(own);
    EXPECT_TRUE(QRegularExpression("^[0-9]+:[0-9]{1,6}$").match(QString::fromStdString(*own)).hasMatch())
        << *own;
    EXPECT_EQ(processes.startStamp(processes.processID()), own) << "stable while the process runs";
    // The division drops the fraction because std::time counts whole seconds: a start at 100.9 s
    // is compared as 100.
    EXPECT_LE(stampMicroseconds(*own) / 1'000'000, quint64(std::time(nullptr)));

    const std::unique_ptr<LYChildProcess> child = sleeper();
    ASSERT_TRUE(child);
    const std::optional<std::string> childStamp = processes.startStamp(child->processID());
    ASSERT_TRUE(childStamp);
    EXPECT_GT(stampMicroseconds(*childStamp), stampMicroseconds(*own));

    ::kill(child->processID(), SIGKILL);
    ASSERT_TRUE(LYWaitForEnd(child->processID()));
    // An uncollected child still holds its pid, so the pid's existence alone must not yield a
    // stamp.
    EXPECT_EQ(processes.startStamp(child->processID()), std::nullopt) << "ended, not yet collected";
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(processes.startStamp(child->processID()), std::nullopt);
    // 0 and -1 name no single process, and the largest qint32 lies above Linux's pid limit.
    for (qint32 pid : {0, -1, std::numeric_limits<qint32>::max()})
        EXPECT_EQ(processes.startStamp(pid), std::nullopt) << pid;
}

TEST_F(HostProcessesTest, ChildRunsInItsOwnSessionWithOnlyTheNullDevice) {
    // Both ends stay open across the spawn, so an inherited one would appear as an entry beyond 0,
    // 1 and 2.
    int leaky[2];
    ASSERT_EQ(::pipe(leaky), 0) << "descriptors without close-on-exec must not reach the child either";
    const std::unique_ptr<LYChildProcess> child = sleeper();
    ::close(leaky[0]);
    ::close(leaky[1]);
    ASSERT_TRUE(child);
    const pid_t pid = child->processID();

    // A session's id is the pid of its leader, so equality means the child started a session of
    // its own.
    EXPECT_EQ(::getsid(pid), pid);
    const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
    // Right after exec the child may hold a file of its own start-up (a
    // locale) for an instant; a descriptor it inherited stays for good.
    const QStringList expected{"0", "1", "2"};
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(LYProcessWaitBound);
    QStringList descriptors;
    // The last listing survives the loop, so running into the deadline fails the comparison below
    // with the descriptors actually found.
    do
        descriptors = QDir(fdFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    while (descriptors != expected && std::chrono::steady_clock::now() < deadline && ::sched_yield() == 0);
    EXPECT_EQ(descriptors, expected);
    for (const QString &fd : descriptors)
        EXPECT_EQ(QFile::symLinkTarget(fdFolder + "/" + fd), "/dev/null") << fd.toStdString();
    EXPECT_TRUE(child->isRunning());

    ::kill(pid, SIGKILL);
    EXPECT_EQ(LYWaitForExit(pid), std::nullopt);
}

TEST_F(HostProcessesTest, EndedChildIsCollectedAndAMissingProgramIsNotStarted) {
    const std::unique_ptr<LYChildProcess> child = processes.spawn("/bin/true", {});
    ASSERT_TRUE(child);
    ASSERT_TRUE(LYWaitForEnd(child->processID()));
    // This call must come before the look at /proc: the pid's folder stays there until the ended
    // child is collected.
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(child->processID()))) << "no zombie left";

    EXPECT_EQ(processes.spawn("/nonexistent/lanye", {}), nullptr);
}

TEST_F(HostProcessesTest, ExitWatchTellsWhenTheWatchedProcessEnds) {
    const std::unique_ptr<LYChildProcess> child = sleeper();
    ASSERT_TRUE(child);
    const std::unique_ptr<LYExitWatch> watch = processes.makeExitWatch();
    ASSERT_TRUE(watch);
    ASSERT_TRUE(watch->watch(child->processID()));
    // A zero bound only polls, showing that the watch does not report an end while the child still
    // sleeps.
    EXPECT_FALSE(watch->wait(0));

    ::kill(child->processID(), SIGKILL);
    EXPECT_TRUE(watch->wait(LYProcessWaitBound));
    LYWaitForExit(child->processID());

    EXPECT_FALSE(processes.makeExitWatch()->watch(std::numeric_limits<qint32>::max()));
}

} // namespace
