/*
 * Enters the observer in the desktop's table under an id, and keeps its element and notification
 * pairs in that entry rather than in the object. Adding and removing look the entry up by id under
 * the desktop's lock, so they work only between construction and destruction.
 */
#include "platform/sim/SimAXObserver.h"

#include "platform/Accessibility.h"
#include "platform/sim/SimDesktop.h"

#include <algorithm>

SimAXObserver::SimAXObserver(SimDesktop &desktop, qint32 pid) : desktop_(desktop), pid_(pid) {
    auto guard = desktop_.lock();
    id_ = desktop_.addObserverLocked(
        pid, [this, alive = std::weak_ptr<int>(alive_)](const LYAXElement &element, const QString &name) {
            // The callback holds only a weak reference: a shared one would keep alive_ from ever
            // expiring, and this test, made before onNotification is touched, would always pass.
            if (alive.lock() && onNotification)
                onNotification(element, name);
        });
}

SimAXObserver::~SimAXObserver() {
    auto guard = desktop_.lock();
    desktop_.observers_.erase(id_);
}

int SimAXObserver::addNotification(const LYAXElement &element, const QString &notification) {
    auto guard = desktop_.lock();
    if (!desktop_.trusted_)
        return LYAXErrorAPIDisabled;
    if (element.pid() != pid_)
        return LYAXErrorInvalidUIElement;
    auto &registrations = desktop_.observers_.at(id_).registrations;
    const std::pair<LYAXElement, QString> pair{element, notification};
    if (std::find(registrations.begin(), registrations.end(), pair) != registrations.end())
        return LYAXErrorNotificationAlreadyRegistered;
    registrations.push_back(pair);
    return LYAXErrorSuccess;
}

int SimAXObserver::removeNotification(const LYAXElement &element, const QString &notification) {
    auto guard = desktop_.lock();
    auto &registrations = desktop_.observers_.at(id_).registrations;
    const auto erased = std::erase(registrations, std::pair<LYAXElement, QString>{element, notification});
    return erased ? LYAXErrorSuccess : LYAXErrorNotificationNotRegistered;
}
