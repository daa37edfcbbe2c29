#include "platform/host/LYScreenProbe.h"

#include "base/LYEchoedText.h"
#include "base/LYFileFaultWords.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

QString xCause(int error) {
    switch (error) {
    case XCB_CONN_ERROR:
        // The server's refusal, if it answered, is on standard error already (xcb writes it).
        return QStringLiteral("那里没有正在运行的 X 服务器，或它拒绝了连接");
    case XCB_CONN_CLOSED_PARSE_ERR:
        return QStringLiteral("不是有效的显示名");
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return QStringLiteral("该显示没有这个屏幕");
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("连接出错（xcb 错误 %1）").arg(error);
    }
}

// Connects as Qt's X11 platform does, with the user's authorization, and
// closes again. Asked for the screen number, xcb also checks that the display
// has that screen.
QString xFailure(const QString &display) {
    if (display.isEmpty())
        return QStringLiteral("DISPLAY 未设置");
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), &screen);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0)
        return {};
    return QStringLiteral("无法打开 X 显示“%1”：%2").arg(LYEchoedText(display), xCause(error));
}

// The socket the Wayland client library connects to: WAYLAND_DISPLAY
// (wayland-0 when unset) in XDG_RUNTIME_DIR, or as it is when absolute. A
// connection handed down in WAYLAND_SOCKET is taken as it is.
QString waylandFailure(const QProcessEnvironment &environment) {
    if (!environment.value(QStringLiteral("WAYLAND_SOCKET")).isEmpty())
        return {};
    const QString name = environment.value(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!name.startsWith(QLatin1Char('/')) && runtime.isEmpty())
        return QStringLiteral("无法连接 Wayland 显示“%1”：XDG_RUNTIME_DIR 未设置").arg(LYEchoedText(name));
    const QByteArray path = name.startsWith(QLatin1Char('/'))
                                ? name.toLocal8Bit()
                                : (runtime + QLatin1Char('/') + name).toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    int cause = ENAMETOOLONG;
    if (size_t(path.size()) < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        cause =
            fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ? errno : 0;
        if (fd >= 0)
            ::close(fd);
    }
    if (cause == 0)
        return {};
    return QString::fromStdString(
        LYFileErrorWords("无法连接 Wayland 显示", path.toStdString(), LYSystemErrorWords(cause)));
}

} // namespace

QString LYScreenFailure(const QProcessEnvironment &environment) {
    QStringList platforms;
    for (const QString &entry : environment.value(QStringLiteral("QT_QPA_PLATFORM")).split(QLatin1Char(';')))
        if (const QString platform = entry.section(QLatin1Char(':'), 0, 0).trimmed(); !platform.isEmpty())
            platforms << platform;
    if (platforms.isEmpty()) {
        // Unnamed, Qt tries X11, and Wayland in a Wayland session: either
        // display named may be the one it opens.
        if (!environment.value(QStringLiteral("DISPLAY")).isEmpty())
            platforms << QStringLiteral("xcb");
        if (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
            platforms << QStringLiteral("wayland");
    }
    QStringList failures;
    for (const QString &platform : platforms) {
        QString failure;
        if (platform == QLatin1String("xcb"))
            failure = xFailure(environment.value(QStringLiteral("DISPLAY")));
        else if (platform.startsWith(QLatin1String("wayland")))
            failure = waylandFailure(environment);
        if (failure.isEmpty())
            return {};
        failures << failure;
    }
    if (failures.isEmpty())
        failures << QStringLiteral("DISPLAY 未设置（WAYLAND_DISPLAY 也未设置）");
    return QStringLiteral(
               "岚页没有可用的屏幕：%1。要有意在没有屏幕时运行，请设置 QT_QPA_PLATFORM=offscreen。")
        .arg(failures.join(QStringLiteral("；")));
}
