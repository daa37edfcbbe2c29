/*
 * Runs the HTTP client against a small server on the loopback interface and checks which callbacks
 * the delegate gets, in which order and off the main thread. fetch starts a request and keeps the
 * test thread's event loop turning, because the server answers from that same loop, while Recorder
 * collects the callbacks from the client's thread behind a mutex. The same cases run on the client
 * itself and on the one loaded from a module; a module that cannot be loaded has to end each
 * request with one failure.
 */
#include "platform/host/LYHostHttpModule.h"
#include "platform/host/http/LYHostHttpClient.h"
#include "support/LYTestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace {

// A web server on the loopback interface, served by the test's event loop:
// each path answers its raw response and closes. Nothing leaves the machine.
class LoopbackServer {
  public:
    LoopbackServer() {
        // With no port given the system picks a free one, which url() then reads back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket *socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { answer(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }

    QString url(const QString &path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    void serve(const QByteArray &path, const QByteArray &response) { responses_[path] = response; }

  private:
    void answer(QTcpSocket *socket) {
        // A request may arrive in pieces, so bytes are gathered per socket until the blank line
        // that ends the headers.
        requests_[socket] += socket->readAll();
        if (!requests_[socket].contains("\r\n\r\n"))
            return;
        // The request line "GET /cover HTTP/1.1" split at spaces has the path at index 1.
        const QByteArray path = requests_[socket].split(' ').value(1);
        socket->write(responses_.count(path) ? responses_[path] : "HTTP/1.1 404 Not Found\r\n\r\n");
        // Closes only after the pending bytes are written, so the response is not cut off.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QByteArray, QByteArray> responses_;
    std::map<QTcpSocket *, QByteArray> requests_;
};

// Records the callbacks, which come on the client's thread.
class Recorder : public LYHttpDelegate {
  public:
    Recorder(bool followRedirects, bool acceptResponse)
        : followRedirects_(followRedirects), acceptResponse_(acceptResponse) {}

    bool didReceiveResponse(const QUrl &url, std::optional<int> status, qint64 expectedLength) override {
        // Only the path of the address is noted, as the port differs from run to run; a missing
        // status is written as -1.
        record(
            QStringLiteral("response %1 %2 %3").arg(status.value_or(-1)).arg(expectedLength).arg(url.path()));
        return acceptResponse_;
    }
    bool willRedirect(const QUrl &to) override {
        record("redirect " + to.path());
        return followRedirects_;
    }
    bool didReceiveData(const QByteArray &bytes) override {
        record("data " + QString::fromLatin1(bytes));
        return true;
    }
    void didComplete(const std::optional<QString> &error) override {
        // record takes the mutex itself and gives it back before the block below takes it again;
        // std::mutex is not recursive, so the two must not be nested.
        record(error ? QStringLiteral("failed") : QStringLiteral("completed"));
        {
            std::lock_guard lock(mutex_);
            error_ = error.value_or(QString());
        }
        // Set last: once done() is true, the waiting thread finds the final event and the error in
        // place.
        done_ = true;
    }

    QStringList events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    QString error() {
        std::lock_guard lock(mutex_);
        return error_;
    }
    bool done() const { return done_; }
    bool offMain() const { return offMain_; }

  private:
    void record(const QString &event) {
        std::lock_guard lock(mutex_);
        events_ << event;
        // Starts true and stays false after one callback on the main thread, so a single stray
        // call is enough to fail the test.
        offMain_ = offMain_ && QThread::currentThread() != QCoreApplication::instance()->thread();
    }

    const bool followRedirects_, acceptResponse_;
    std::mutex mutex_;
    QStringList events_;
    QString error_;
    std::atomic<bool> done_ = false, offMain_ = true;
};

// One request's recorded callbacks once it completed, off the main thread.
std::shared_ptr<Recorder> fetch(HttpClient &client, const QUrl &url, bool follow, bool accept) {
    auto recorder = std::make_shared<Recorder>(follow, accept);
    const auto task = client.get(url, {2, 2}, recorder);
    QEventLoop loop;
    QTimer hang;
    hang.start(10000);
    while (!recorder->done() && hang.isActive())
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(recorder->offMain());
    return recorder;
}

TEST(HostHttpClientTest, EachHopAndTheResponseAreTheDelegatesToAccept) {
    LoopbackServer server;
    server.serve("/cover", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    server.serve("/moved",
                 "HTTP/1.1 302 Found\r\nLocation: /cover\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // Promises 3145728 bytes but sends four; the row that uses it refuses the response at its
    // headers, so the missing rest does not matter.
    server.serve("/large", "HTTP/1.1 200 OK\r\nContent-Length: 3145728\r\nConnection: close\r\n\r\nxxxx");
    // A refused redirect still delivers the 302 itself as a response before the request fails; a
    // refused response fails with no data passed on.
    const struct {
        const char *name;
        QByteArray path;
        bool follow, accept;
        QStringList events;
    } cases[] = {
        {"plain", "/cover", true, true, {"response 200 5 /cover", "data hello", "completed"}},
        {"redirect followed",
         "/moved",
         true,
         true,
         {"redirect /cover", "response 200 5 /cover", "data hello", "completed"}},
        {"redirect refused", "/moved", false, true, {"redirect /cover", "response 302 0 /moved", "failed"}},
        {"response refused", "/large", true, false, {"response 200 3145728 /large", "failed"}},
    };
    // The client itself, and as the program has it: from its module, loaded
    // on the first request.
    LYHostHttpClient direct;
    LYHostHttpModule loaded;
    for (HttpClient *client : std::initializer_list<HttpClient *>{&direct, &loaded}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (client == &loaded ? " (module)" : ""));
            EXPECT_EQ(fetch(*client, QUrl(server.url(c.path)), c.follow, c.accept)
                          ->events()
                          .join(" | ")
                          .toStdString(),
                      c.events.join(" | ").toStdString());
        }
    }
}

// A module that cannot be loaded, missing or damaged, fails every request,
// saying which file and why, and not on the caller's thread: the loader is
// never left waiting on a FIFO or mapping a file cut short (which would end
// the program).
TEST(HostHttpClientTest, WithoutAUsableModuleEveryRequestFails) {
    QTemporaryDir folder;
    const QString fifo = folder.path() + "/fifo/lanye-http.so";
    QDir().mkpath(QFileInfo(fifo).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile built(QCoreApplication::applicationDirPath() + "/lanye-http.so");
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    const QString cut = folder.path() + "/cut/lanye-http.so";
    // The first 16384 bytes of the real module keep its genuine beginning, so it is the length
    // that gives the damage away.
    LYWriteTestFile(cut, built.read(16384));
    // The last cause stops before the size, which depends on the build; the error is compared by
    // its start for that reason.
    const struct {
        QString path;
        QString cause;
    } rows[] = {
        {"/nonexistent/lanye-http.so", "文件或文件夹不存在"},
        {fifo, "是命名管道（FIFO），不是普通文件"},
        {cut, "文件不完整：应至少有 "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        LYHostHttpModule module(row.path);
        // The second request shows that a failed load is reported again, in the same words.
        for (int i = 0; i < 2; ++i) {
            const auto recorder = fetch(module, QUrl("http://127.0.0.1:9/cover"), true, true);
            EXPECT_EQ(recorder->events(), QStringList{"failed"});
            EXPECT_TRUE(
                recorder->error().startsWith("无法载入岚页的网络模块“" + row.path + "”：" + row.cause))
                << recorder->error().toStdString();
        }
    }
}

} // namespace
