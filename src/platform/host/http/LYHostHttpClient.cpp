/*
 * Runs HTTP GET requests on a thread of the client's own, where the delegates are also called.
 * get() numbers a request and queues the creation of its transfer; the task it returns holds only
 * that number and a weak reference, and cancels by queueing a lookup on the same thread. The mutex
 * guards the owner pointer and the counter, while the transfer map needs no lock because one
 * thread alone touches it. Destroying the client silences the transfers still under way and waits
 * for the thread to end.
 */
#include "platform/host/http/LYHostHttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <map>
#include <mutex>

namespace {

int milliseconds(double seconds) {
    // Zero becomes 1 ms, as Qt would take a transfer timeout of 0 as none. The upper bound, 2^30
    // ms or about 12 days, keeps the conversion within int.
    return int(std::clamp(seconds * 1000, 1.0, double(1 << 30)));
}

// One request, living on the client's thread from start to finish.
class Transfer : public QObject {
  public:
    Transfer(const QUrl &url, const LYHttpOptions &options, std::shared_ptr<LYHttpDelegate> delegate,
             QObject *parent)
        : QObject(parent), delegate_(std::move(delegate)), url_(url) {
        auto *manager = new QNetworkAccessManager(this);
        // Qt then holds each redirect until redirectAllowed is emitted, which leaves the decision
        // to the delegate.
        manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setTransferTimeout(milliseconds(options.requestTimeout));
        reply_ = manager->get(request);
        // Limits the whole request, whereas the transfer timeout above starts anew whenever bytes
        // move. With this as context, the timer does nothing once the transfer is destroyed.
        QTimer::singleShot(milliseconds(options.resourceTimeout), this, [this] { reply_->abort(); });
        connect(reply_, &QNetworkReply::metaDataChanged, this, &Transfer::metaDataChanged);
        connect(reply_, &QNetworkReply::redirected, this, &Transfer::redirected);
        connect(reply_, &QNetworkReply::readyRead, this, &Transfer::readyRead);
        connect(reply_, &QNetworkReply::finished, this, &Transfer::finished);
    }

    // Without callbacks: the client is going away.
    void drop() {
        // Cleared before the abort, which leads to finished() and would otherwise call
        // didComplete.
        delegate_.reset();
        reply_->abort();
    }

    void cancel() { reply_->abort(); }

  private:
    std::optional<int> status() const {
        const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return code.isValid() ? std::optional(code.toInt()) : std::nullopt;
    }

    void metaDataChanged() {
        // A redirect is answered through redirected(), which follows.
        const int code = status().value_or(0);
        if (code >= 300 && code < 400 && reply_->hasRawHeader("Location"))
            return;
        respond();
    }

    void respond() {
        // The response is reported once, whichever signal comes first. The flag is set before the
        // delegate is called, since an abort can lead back here.
        if (responded_ || !delegate_)
            return;
        responded_ = true;
        // -1 tells the delegate that the length is unknown.
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (!delegate_->didReceiveResponse(url_, status(), length.isValid() ? length.toLongLong() : -1))
            reply_->abort();
    }

    void redirected(const QUrl &to) {
        if (!delegate_)
            return;
        if (delegate_->willRedirect(to)) {
            url_ = to;
            emit reply_->redirectAllowed();
            return;
        }
        // Refused: the redirect is the final response, and the transfer ends.
        respond();
        reply_->abort();
    }

    void readyRead() {
        // Makes sure that the delegate hears of the response before any data.
        respond();
        const QByteArray bytes = reply_->readAll();
        if (delegate_ && !bytes.isEmpty() && !delegate_->didReceiveData(bytes))
            reply_->abort();
    }

    void finished() {
        // A reply without a body may bring no readyRead, so the response is made sure of here.
        // After an error it is not reported anew.
        if (reply_->error() == QNetworkReply::NoError)
            respond();
        // Taking the delegate out first makes didComplete the last callback and keeps it from
        // coming twice.
        if (const auto delegate = std::exchange(delegate_, nullptr)) {
            if (reply_->error() == QNetworkReply::NoError)
                delegate->didComplete(std::nullopt);
            else
                delegate->didComplete(reply_->errorString());
        }
        // Deferred, because this runs inside a signal of the reply, which must not be destroyed
        // yet.
        deleteLater();
    }

    std::shared_ptr<LYHttpDelegate> delegate_;
    QUrl url_; // of the hop under way: the reply names a refused redirect's target
    QNetworkReply *reply_;
    bool responded_ = false;
};

} // namespace

// The thread and the object on it that owns the transfers. Tasks reach it
// through the mutex, so a cancel never races with the client going away.
struct LYHostHttpClient::Home {
    std::mutex mutex;
    QThread thread;
    QObject *owner = nullptr; // lives on thread; null once the client is gone
    quint64 next = 0;
    std::map<quint64, QPointer<Transfer>> transfers; // touched on thread only

    // Runs fn(owner) on the thread, unless the client is gone.
    template <typename Fn> void perform(Fn fn) {
        // Held while posting, so the owner cannot be taken away between the check and the call.
        // Whatever is posted runs before the destructor's own task, which is queued later.
        std::lock_guard lock(mutex);
        if (owner)
            QMetaObject::invokeMethod(
                owner, [fn = std::move(fn), owner = owner] { fn(owner); }, Qt::QueuedConnection);
    }
};

namespace {

class HostTask : public LYHttpTask {
  public:
    HostTask(std::weak_ptr<LYHostHttpClient::Home> home, quint64 id) : home_(std::move(home)), id_(id) {}

    void cancel() override {
        if (const auto home = home_.lock())
            home->perform([home = home.get(), id = id_](QObject *) {
                // A finished transfer has left the map, so a late cancel does nothing.
                if (const auto it = home->transfers.find(id); it != home->transfers.end() && it->second)
                    it->second->cancel();
            });
    }

  private:
    std::weak_ptr<LYHostHttpClient::Home> home_;
    quint64 id_;
};

} // namespace

LYHostHttpClient::LYHostHttpClient() : home_(std::make_shared<Home>()) {
    home_->thread.setObjectName(QStringLiteral("local.lanye.http"));
    home_->owner = new QObject;
    // Moved before the thread starts; an object can be moved only without a parent, so the
    // destructor has to delete it.
    home_->owner->moveToThread(&home_->thread);
    home_->thread.start();
}

LYHostHttpClient::~LYHostHttpClient() {
    QObject *owner = nullptr;
    {
        std::lock_guard lock(home_->mutex);
        // From here on perform() posts nothing more. The lock is released before the wait below,
        // as code on the thread may call perform() itself.
        owner = std::exchange(home_->owner, nullptr);
    }
    Home *home = home_.get();
    // Blocks until the thread has run this, so the client must not be destroyed on that thread,
    // for instance from a delegate callback: it would wait for itself.
    QMetaObject::invokeMethod(
        owner,
        [home, owner] {
            for (const auto &[id, transfer] : home->transfers)
                if (transfer)
                    transfer->drop();
            // Deletes the remaining transfers too, as its children, on the thread they live on.
            delete owner;
        },
        Qt::BlockingQueuedConnection);
    home_->thread.quit();
    home_->thread.wait();
}

std::shared_ptr<LYHttpTask> LYHostHttpClient::get(const QUrl &url, const LYHttpOptions &options,
                                                  std::shared_ptr<LYHttpDelegate> delegate) {
    quint64 id = 0;
    {
        // Released before perform(), which locks the same mutex and would deadlock.
        std::lock_guard lock(home_->mutex);
        id = ++home_->next;
    }
    home_->perform([home = home_.get(), id, url, options, delegate = std::move(delegate)](QObject *owner) {
        auto *transfer = new Transfer(url, options, delegate, owner);
        home->transfers[id] = transfer;
        // Removes the entry when the transfer deletes itself, so the map holds only live requests.
        QObject::connect(transfer, &QObject::destroyed, owner, [home, id] { home->transfers.erase(id); });
    });
    return std::make_shared<HostTask>(home_, id);
}
