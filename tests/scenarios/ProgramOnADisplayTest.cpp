#include "base/LYPaths.h"
#include "platform/host/HostTestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The program on a real X display (Xvfb), driven through the keyboard with
// xdotool as a user would, with its second launches as real processes.
class ProgramOnADisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
        startDisplay();
    }
    void TearDown() override {
        if (instance.state() != QProcess::NotRunning) {
            instance.kill();
            instance.waitForFinished();
        }
        display.kill();
        display.waitForFinished();
    }

    // Xvfb picks a free display itself and writes its number to a pipe.
    void startDisplay() {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        display.start("Xvfb", {"-displayfd", QString::number(ends[1]), "-screen", "0", "1280x800x24",
                               "-nolisten", "tcp"});
        ::close(ends[1]);
        QByteArray number;
        char byte;
        pollfd ready{ends[0], POLLIN, 0};
        while (::poll(&ready, 1, 30'000) == 1 && ::read(ends[0], &byte, 1) == 1 && byte != '\n')
            number += byte;
        ::close(ends[0]);
        ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start";
        displayName = ":" + QString::fromLatin1(number);
    }
    QProcessEnvironment withDisplay() const {
        QProcessEnvironment environment = host.processEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("DISPLAY", displayName);
        return environment;
    }
    void startInstance() {
        instance.setProcessEnvironment(withDisplay());
        instance.setProcessChannelMode(QProcess::MergedChannels);
        instance.start(LYProgramPath(), {});
        ASSERT_TRUE(waitForLines("岚页已启动", 1)) << output.toStdString();
    }
    bool waitForLines(const QByteArray &text, int count) {
        while (output.count(text) < count) {
            if (!instance.waitForReadyRead(30'000))
                return false;
            output += instance.readAll();
        }
        return true;
    }
    // A second launch; answers its exit status.
    int launch(const QStringList &arguments) {
        QProcess second;
        second.setProcessEnvironment(withDisplay());
        second.start(LYProgramPath(), arguments);
        if (!second.waitForFinished(60'000)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }
    // Waits for a shown window whose title matches, gives it the keyboard and
    // types keys into it. The program may still be busy starting when the
    // window appears, so the focus is set and awaited rather than left to the
    // pointer. A window found as it goes away (the previous alert) fails the
    // attempt, and the next one finds the right window.
    void type(const QString &title, const QString &keys) {
        QByteArray errors;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (xdotool({"search", "--sync", "--onlyvisible", "--name", title, "windowfocus", "--sync", "%1",
                         "mousemove", "--window", "%1", "30", "30"},
                        &errors))
                return (void)xdotool({"key", "--clearmodifiers", keys}, &errors);
        }
        FAIL() << "xdotool: " << errors.toStdString();
    }
    bool xdotool(const QStringList &arguments, QByteArray *errors) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(withDisplay());
        xdotool.start("xdotool", arguments);
        const bool finished = xdotool.waitForFinished(60'000);
        *errors += xdotool.readAllStandardError();
        return finished && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
    }
    bool lockHeldElsewhere() const {
        const int fd =
            ::open(QFile::encodeName(LYDataFile(".instance.lock")).constData(), O_RDWR | O_CLOEXEC);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            ::close(fd);
        return held;
    }

    HostTestEnvironment host;
    QProcess display;
    QString displayName;
    QProcess instance;
    QByteArray output;
};

const QString kAlertTitle = "^岚页$";
const QString kWorkspaceTitle = "^岚页 — ";

TEST_F(ProgramOnADisplayTest, ClosingTheWorkspaceWindowLeavesTheProgramAndItsLock) {
    startInstance();
    type(kWorkspaceTitle, "ctrl+w");
    ASSERT_TRUE(waitForLines("工作空间窗口已关闭", 1)) << output.toStdString();

    // Still the instance: a second launch hands over to it and brings the window back.
    EXPECT_EQ(launch({}), 0);
    EXPECT_TRUE(waitForLines("local.lanye.reopen", 1)) << output.toStdString();
    EXPECT_EQ(instance.state(), QProcess::Running);
    EXPECT_TRUE(lockHeldElsewhere());
}

// The README's URLs against the sanitizer build: each confirmation is
// answered only after the launch that brought it has ended; the program
// lives on, and leaves cleanly when the session ends, an alert still open.
TEST_F(ProgramOnADisplayTest, UrlRoadEndToEnd) {
    startInstance();
    EXPECT_EQ(launch({"lanye://restoreall"}), 0);
    ASSERT_TRUE(waitForLines("提示：执行外部布局请求？", 1)) << output.toStdString();
    type(kAlertTitle, "Escape"); // 取消

    EXPECT_EQ(launch({"lanye://activate?name=Finder"}), 0);
    ASSERT_TRUE(waitForLines("提示：执行外部布局请求？", 2)) << output.toStdString();
    type(kAlertTitle, "Return"); // 继续
    ASSERT_TRUE(waitForLines("提示：找不到布局", 1)) << output.toStdString();

    // The session ends while that alert still waits: the program leaves anyway.
    ASSERT_EQ(::kill(pid_t(instance.processId()), SIGTERM), 0);
    ASSERT_TRUE(instance.waitForFinished(60'000));
    output += instance.readAll();
    EXPECT_EQ(instance.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(instance.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("Sanitizer")) << output.toStdString();
    EXPECT_FALSE(lockHeldElsewhere());
}

} // namespace
