#pragma once

#include "platform/Updates.h"

class SimUpdates;

// A simulated updater. It starts (or fails as its framework was told), and
// performs a check only when the test says: a scheduled check or the user's
// check asks the delegate first, as the framework does, and a refused check
// ends its cycle quietly with LYUpdateErrorCheckRefused. What a performed
// check finds is delivered by the test through the event methods.
class SimUpdater : public LYUpdater {
  public:
    SimUpdater(SimUpdates &framework, LYUpdaterDelegate &delegate)
        : framework_(framework), delegate_(delegate) {}
    ~SimUpdater() override;

    LYUpdaterDelegate &delegate() { return delegate_; }
    int performedChecks() const { return performedChecks_; }
    int userChecks() const { return userChecks_; }
    // The error of the last refused check; empty when none was refused.
    const std::optional<LYError> &lastRefusal() const { return lastRefusal_; }

    // The framework's own scheduled check; true when it was performed.
    bool runScheduledCheck();
    void setCanCheck(bool can);
    void findUpdate(const QString &displayVersion) { delegate_.didFindValidUpdate(displayVersion); }
    void findNoUpdate(int reason) { delegate_.didNotFindUpdate(reason); }
    void installUpdate() { delegate_.willInstallUpdate(); }
    void finishCycle(std::optional<int> errorCode) { delegate_.didFinishUpdateCycle(errorCode); }

    bool start(LYError *error) override;
    bool canCheckForUpdates() const override { return canCheck_; }
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    std::optional<double> lastUpdateCheckDate() const override;
    void checkForUpdates() override;

  private:
    friend class SimUpdates;
    bool askToCheck();
    void propertiesChanged();

    SimUpdates &framework_;
    LYUpdaterDelegate &delegate_;
    int performedChecks_ = 0;
    int userChecks_ = 0;
    std::optional<LYError> lastRefusal_;
    bool canCheck_ = true;
};
