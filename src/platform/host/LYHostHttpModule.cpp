/*
 * Forwards GET requests to a client made by a separately loaded module. The first get() runs
 * load() under a once flag; threads arriving meanwhile wait for it, and later requests read
 * client_ and failure_ without a lock.
 */
#include "platform/host/LYHostHttpModule.h"

#include "base/LYJsonFile.h"
#include "platform/host/LYModuleEntry.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <thread>

namespace {

// The folder of the file (module or executable) this code was loaded from.
QString ownFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void *>(&ownFolder), &info) || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

class FailedTask : public LYHttpTask {
  public:
    // Nothing is in flight to stop, so the failure still reaches the delegate after a cancel.
    void cancel() override {}
};

} // namespace

LYHostHttpModule::LYHostHttpModule(QString path)
    : path_(path.isEmpty() ? ownFolder() + QLatin1Char('/') + QLatin1String(LYHttpModule) : std::move(path)) {
}

// The module stays loaded: the client's code must outlive its thread.
LYHostHttpModule::~LYHostHttpModule() = default;

void LYHostHttpModule::load() {
    std::string cause;
    if (void *entry = LYModuleEntry(QFile::encodeName(path_).toStdString(), LYHttpEntryName, &cause))
        client_.reset(reinterpret_cast<LYHttpEntry>(entry)());
    else
        failure_ =
            LYFileErrorText(QStringLiteral("无法载入岚页的网络模块"), path_, QString::fromStdString(cause));
}

std::shared_ptr<LYHttpTask> LYHostHttpModule::get(const QUrl &url, const LYHttpOptions &options,
                                                  std::shared_ptr<LYHttpDelegate> delegate) {
    std::call_once(loaded_, [this] { load(); });
    if (client_)
        return client_->get(url, options, std::move(delegate));
    // didComplete() never runs inside the get() call itself, so the caller is not re-entered on
    // its own stack. The thread owns the delegate and a copy of the text, and so does not depend
    // on this object.
    std::thread([delegate = std::move(delegate), failure = failure_] {
        delegate->didComplete(failure);
    }).detach();
    return std::make_shared<FailedTask>();
}
