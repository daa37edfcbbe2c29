#pragma once

#include "platform/Updates.h"

#include <vector>

class SimUpdater;

// The simulated update framework. It counts the updaters it made and started,
// lets a test drive the latest one still alive, and can be told to make
// updaters fail to start. The automatic-check setting and the date of the last
// check are the framework's stored settings: they outlive an updater, and a
// change reaches the observers of every live updater.
class SimUpdates : public Updates {
  public:
    SimUpdates();
    ~SimUpdates() override;

    // Updaters started from now on fail with this error; empty lets them start.
    void failStart(std::optional<LYError> error) { startFailure_ = std::move(error); }
    int createdCount() const { return created_; }
    int startCount() const { return starts_; }
    // The latest updater still alive; null when there is none.
    SimUpdater *updater() const { return alive_.empty() ? nullptr : alive_.back(); }
    bool automaticallyChecks() const { return automatic_; }
    void setAutomaticallyChecks(bool on);
    std::optional<double> lastCheckDate() const { return lastCheck_; }
    void setLastCheckDate(std::optional<double> wallTime);

    std::unique_ptr<LYUpdater> createUpdater(LYUpdaterDelegate &delegate) override;

  private:
    friend class SimUpdater;
    bool startUpdater(LYError *error);
    void forget(SimUpdater *updater);
    void settingsChanged();

    std::optional<LYError> startFailure_;
    int created_ = 0;
    int starts_ = 0;
    std::vector<SimUpdater *> alive_; // owned by whoever asked for them
    bool automatic_ = false;
    std::optional<double> lastCheck_;
};
