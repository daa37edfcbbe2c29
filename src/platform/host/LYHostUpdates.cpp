/*
 * Supplies an updater that does nothing: start() fails with a fixed error, the queries answer no
 * or empty, and the remaining calls have no effect.
 */
#include "platform/host/LYHostUpdates.h"

namespace {

class LYPackageManagedUpdater : public LYUpdater {
  public:
    bool start(LYError *error) override {
        return LYFail(error, QStringLiteral("local.lanye.host-updates"), 1,
                      QStringLiteral("此系统上的岚页由软件包管理器更新"));
    }
    bool canCheckForUpdates() const override { return false; }
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    std::optional<double> lastUpdateCheckDate() const override { return std::nullopt; }
    void checkForUpdates() override {}
};

} // namespace

// The delegate goes unused, since this updater has nothing to report to it.
std::unique_ptr<LYUpdater> LYHostUpdates::createUpdater(LYUpdaterDelegate &) {
    return std::make_unique<LYPackageManagedUpdater>();
}
