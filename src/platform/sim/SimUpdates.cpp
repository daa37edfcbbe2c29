/*
 * Creates updaters and keeps raw pointers to the living ones, so that a change of a stored setting
 * can be announced to each.
 */
#include "platform/sim/SimUpdates.h"

#include "platform/sim/SimUpdater.h"

#include <algorithm>

SimUpdates::SimUpdates() = default;
SimUpdates::~SimUpdates() = default;

std::unique_ptr<LYUpdater> SimUpdates::createUpdater(LYUpdaterDelegate &delegate) {
    auto updater = std::make_unique<SimUpdater>(*this, delegate);
    ++created_;
    // The caller owns the updater, whose destructor takes this entry out again through forget().
    // The newest is at the back, where updater() looks.
    alive_.push_back(updater.get());
    return updater;
}

bool SimUpdates::startUpdater(LYError *error) {
    // Counted before the failure is looked at, so failed starts count too.
    ++starts_;
    if (!startFailure_)
        return true;
    if (error)
        *error = *startFailure_;
    return false;
}

void SimUpdates::forget(SimUpdater *updater) {
    std::erase(alive_, updater);
}

void SimUpdates::setAutomaticallyChecks(bool on) {
    automatic_ = on;
    settingsChanged();
}

void SimUpdates::setLastCheckDate(std::optional<double> wallTime) {
    lastCheck_ = wallTime;
    settingsChanged();
}

void SimUpdates::settingsChanged() {
    for (SimUpdater *updater : alive_)
        updater->propertiesChanged();
}
