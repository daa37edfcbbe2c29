#include "platform/host/LYHostHttpModule.h"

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
    void cancel() override {}
};

} // namespace

LYHostHttpModule::LYHostHttpModule(QString path)
    : path_(path.isEmpty() ? ownFolder() + QLatin1Char('/') + QLatin1String(LYHttpModule) : std::move(path)) {
}

// The module stays loaded: the client's code must outlive its thread.
LYHostHttpModule::~LYHostHttpModule() = default;

void LYHostHttpModule::load() {
    void *module = dlopen(path_.toLocal8Bit().constData(), RTLD_LAZY | RTLD_LOCAL);
    const auto entry = module ? reinterpret_cast<LYHttpEntry>(dlsym(module, LYHttpEntryName)) : nullptr;
    if (entry)
        client_.reset(entry());
    else
        failure_ = QStringLiteral("无法载入岚页的网络模块：%1").arg(QString::fromLocal8Bit(dlerror()));
}

std::shared_ptr<LYHttpTask> LYHostHttpModule::get(const QUrl &url, const LYHttpOptions &options,
                                                  std::shared_ptr<LYHttpDelegate> delegate) {
    std::call_once(loaded_, [this] { load(); });
    if (client_)
        return client_->get(url, options, std::move(delegate));
    std::thread([delegate = std::move(delegate), failure = failure_] {
        delegate->didComplete(failure);
    }).detach();
    return std::make_shared<FailedTask>();
}
