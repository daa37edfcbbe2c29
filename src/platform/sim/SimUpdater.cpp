/*
 * Passes the start and the stored settings on to the shared framework object, and puts both
 * scheduled and user checks to the delegate before counting them as performed.
 */
#include "platform/sim/SimUpdater.h"

#include "platform/sim/SimUpdates.h"

SimUpdater::~SimUpdater() {
    // The framework lists this updater by raw pointer, which would dangle if it stayed there; the
    // framework must therefore outlive its updaters.
    framework_.forget(this);
}

bool SimUpdater::start(LYError *error) {
    return framework_.startUpdater(error);
}

bool SimUpdater::automaticallyChecksForUpdates() const {
    return framework_.automaticallyChecks();
}

void SimUpdater::setAutomaticallyChecksForUpdates(bool on) {
    framework_.setAutomaticallyChecks(on);
}

std::optional<double> SimUpdater::lastUpdateCheckDate() const {
    return framework_.lastCheckDate();
}

void SimUpdater::setCanCheck(bool can) {
    canCheck_ = can;
    propertiesChanged();
}

bool SimUpdater::runScheduledCheck() {
    return askToCheck();
}

void SimUpdater::checkForUpdates() {
    ++userChecks_;
    askToCheck();
}

bool SimUpdater::askToCheck() {
    LYError refusal;
    if (!delegate_.mayPerformUpdateCheck(&refusal)) {
        // Stored before the delegate is told, so lastRefusal() already answers with this error
        // during that call.
        lastRefusal_ = refusal;
        delegate_.didFinishUpdateCycle(LYUpdateErrorCheckRefused);
        return false;
    }
    ++performedChecks_;
    return true;
}

void SimUpdater::propertiesChanged() {
    if (onPropertiesChanged)
        onPropertiesChanged();
}
