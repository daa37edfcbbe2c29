#include "platform/sim/SimWorkspace.h"

#include "platform/sim/SimDesktop.h"

QList<LYRunningApplication> SimWorkspace::runningApplications() {
    auto guard = desktop_.lock();
    QList<LYRunningApplication> records;
    for (const auto &app : desktop_.applications_)
        if (!app->terminated_)
            records.append(app->recordLocked());
    return records;
}

std::optional<LYRunningApplication> SimWorkspace::runningApplication(qint32 pid) {
    auto guard = desktop_.lock();
    const SimApplication *app = desktop_.runningLocked(pid);
    return app ? std::optional(app->recordLocked()) : std::nullopt;
}

std::optional<LYRunningApplication> SimWorkspace::frontmostApplication() {
    return runningApplication(desktop_.frontmostPID());
}

bool SimWorkspace::activate(qint32 pid, unsigned) {
    auto guard = desktop_.lock();
    SimApplication *app = desktop_.runningLocked(pid);
    if (!app || app->activationPolicy_ == LYActivationPolicy::Prohibited)
        return false;
    desktop_.activateLocked(*app);
    return true;
}

bool SimWorkspace::hide(qint32 pid) {
    auto guard = desktop_.lock();
    SimApplication *app = desktop_.runningLocked(pid);
    if (!app)
        return false;
    desktop_.setHiddenLocked(*app, true);
    return true;
}

bool SimWorkspace::unhide(qint32 pid) {
    auto guard = desktop_.lock();
    SimApplication *app = desktop_.runningLocked(pid);
    if (!app)
        return false;
    desktop_.setHiddenLocked(*app, false);
    return true;
}

bool SimWorkspace::terminate(qint32 pid) {
    auto guard = desktop_.lock();
    SimApplication *app = desktop_.runningLocked(pid);
    if (!app)
        return false;
    desktop_.terminateLocked(*app);
    return true;
}

qint32 SimWorkspace::processIdentifier() {
    return desktop_.ownPID_;
}

LYNotificationCenter &SimWorkspace::notificationCenter() {
    return desktop_.workspaceCenter_;
}

bool SimWorkspace::openURL(const QString &url) {
    const auto locked = desktop_.lock();
    openedURLs_.append(url);
    return true;
}

QStringList SimWorkspace::openedURLs() const {
    const auto locked = desktop_.lock();
    return openedURLs_;
}
