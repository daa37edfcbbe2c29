#pragma once

#include "support/LYProcessEventsUntil.h"
#include "support/LYTestHelper.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// A private home, data home and runtime folder for this process and for the
// program's processes it starts; the previous environment comes back after.
class HostTestEnvironment {
  public:
    HostTestEnvironment() : root_(QDir::tempPath() + "/lanye-host-XXXXXX") {
        QDir(root_.path()).mkpath("home");
        QDir(root_.path()).mkpath("run");
        ::chmod(QFile::encodeName(runtime()).constData(), 0700);
        set("HOME", root_.path() + "/home");
        set("XDG_DATA_HOME", root_.path() + "/data");
        set("XDG_CONFIG_HOME", root_.path() + "/config");
        set("XDG_STATE_HOME", root_.path() + "/state");
        set("XDG_RUNTIME_DIR", runtime());
    }
    ~HostTestEnvironment() {
        for (const auto &[name, value] : saved_)
            value.isNull() ? qunsetenv(name.constData()) : qputenv(name.constData(), value);
    }

    QString root() const { return root_.path(); }
    QString runtime() const { return root_.path() + "/run"; }

    // Overrides a variable until the environment is destroyed; a null value unsets it.
    void set(const QByteArray &name, const QString &value) {
        if (!saved_.count(name))
            saved_[name] =
                qEnvironmentVariableIsSet(name.constData()) ? qgetenv(name.constData()) : QByteArray();
        value.isNull() ? qunsetenv(name.constData()) : qputenv(name.constData(), value.toUtf8());
    }

    // The children run offscreen, whatever display the tests were started on.
    QProcessEnvironment processEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(name);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

  private:
    QTemporaryDir root_;
    std::map<QByteArray, QByteArray> saved_;
};

// A display no X server listens on, here and now: ":199" or the next free one.
inline QString displayWithoutAServer() {
    QFile sockets("/proc/net/unix");
    const QByteArray listening = sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
    for (int number = 199;; ++number) {
        const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
        if (!listening.contains(path + '\n') && !QFile::exists(path))
            return ":" + QString::number(number);
    }
}

// A peer of the instance channel that connects without waiting and sends
// nothing; -1 when the listener's backlog is full or nobody listens.
inline int connectPeer(const QByteArray &path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// The listener has closed the peer's connection.
inline bool closedByListener(int fd) {
    char byte;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}
