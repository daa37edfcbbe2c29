/*
 * Checks LYScreenFailure, which takes a process environment and returns an empty text when a
 * screen can be opened, or else one naming the displays tried and the causes. The test sets up
 * real endpoints: a listening Unix socket, an ordinary file where a socket is expected, and an X
 * display number without a server. The rows then combine these through environment variables.
 */
#include "platform/host/LYScreenProbe.h"
#include "platform/host/HostTestEnvironment.h"
#include "support/LYTestFiles.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A Wayland compositor's socket, as far as a client's connect can tell: one that listens.
class ListeningSocket {
  public:
    explicit ListeningSocket(const QString &path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        // Listening is enough for a client's connect to succeed; nothing here ever accepts.
        EXPECT_EQ(::listen(fd_, 4), 0);
    }
    ~ListeningSocket() { ::close(fd_); }
    ListeningSocket(const ListeningSocket &) = delete;
    ListeningSocket &operator=(const ListeningSocket &) = delete;

  private:
    int fd_;
};

// Which platforms are tried, and what each is asked: a start goes on when
// one of them opens, and otherwise hears every display named and its cause.
TEST(ScreenProbeTest, AnyPlatformThatOpensWillDoAndEveryFailureIsNamed) {
    QTemporaryDir runtime;
    // Declared after the folder, so the socket is closed before the folder and its files are
    // removed.
    ListeningSocket compositor(runtime.path() + "/wayland-0");
    // Connecting to an ordinary file is refused, which is the cause the "both fail" row expects.
    LYWriteTestFile(runtime.path() + "/not-a-socket", "");
    const QString noServer = displayWithoutAServer();
    // A relative WAYLAND_DISPLAY is looked up in the runtime folder and an absolute one is taken
    // as it is; with none set, the name is wayland-0. The newline in the bad X name must come out
    // as a visible \n.
    const struct {
        const char *name;
        QList<QPair<QString, QString>> variables;
        QStringList failures; // empty: a screen opens
    } cases[] = {
        {"a platform without a display after one that fails",
         {{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", noServer}},
         {}},
        {"Wayland named, its default socket listens", {{"QT_QPA_PLATFORM", "wayland"}}, {}},
        {"the X display fails, the Wayland one listens",
         {{"DISPLAY", noServer}, {"WAYLAND_DISPLAY", runtime.path() + "/wayland-0"}},
         {}},
        {"both fail",
         {{"DISPLAY", noServer}, {"WAYLAND_DISPLAY", "not-a-socket"}},
         {"无法打开 X 显示“" + noServer + "”",
          "无法连接 Wayland 显示“" + runtime.path() + "/not-a-socket”：连接被拒绝"}},
        {"a display name that is none", {{"DISPLAY", "no display\n"}}, {"“no display\\n”：不是有效的显示名"}},
        {"Wayland named without a runtime folder",
         {{"QT_QPA_PLATFORM", "wayland-egl"}, {"XDG_RUNTIME_DIR", ""}},
         {"无法连接 Wayland 显示“wayland-0”：XDG_RUNTIME_DIR 未设置"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts empty, so the display the tests themselves run on cannot decide a row.
        QProcessEnvironment environment;
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        // insert replaces an earlier value, which is how the last row turns the runtime folder
        // into an empty one, reported as not set.
        for (const auto &[name, value] : c.variables)
            environment.insert(name, value);
        const QString failure = LYScreenFailure(environment);
        EXPECT_EQ(failure.isEmpty(), c.failures.isEmpty()) << failure.toStdString();
        // Only the listed parts are looked for, so the text around them and their order are left
        // open.
        for (const QString &expected : c.failures)
            EXPECT_TRUE(failure.contains(expected)) << failure.toStdString();
    }
}

} // namespace
