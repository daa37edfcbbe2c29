// The simulated desktop's notices: to the notification centres, the window
// server's subscribers and the Accessibility observers.

#include "platform/sim/SimDesktop.h"

#include "base/Dispatch.h"
#include "platform/WindowServerEvents.h"
#include "platform/sim/SimWindowServerEvents.h"

#include <algorithm>

void SimDesktop::setNoticesMuted(bool muted) {
    auto guard = lock();
    noticesMuted_ = muted;
}

void SimDesktop::postLocked(LYNotificationCenter *center, const QString &name, const QVariantMap &userInfo) {
    // Muting is checked when a notice is raised, so one already queued is still posted after
    // muting.
    if (noticesMuted_)
        return;
    // The block keeps only a weak reference to alive_. Once that token is gone the queued notice
    // is dropped and center, a bare pointer, is not touched.
    LYMainAsync([alive = std::weak_ptr<int>(alive_), center, name, userInfo] {
        if (alive.lock())
            center->post(name, nullptr, userInfo);
    });
}

void SimDesktop::postApplicationNoticeLocked(const QString &name, const SimApplication &app) {
    postLocked(
        &workspaceCenter_, name,
        {{LYWorkspaceApplicationPIDKey, app.pid_}, {LYWorkspaceApplicationBundleIDKey, app.bundleID_}});
}

void SimDesktop::windowNoticeLocked(quint32 eventNumber, quint32 window) {
    changedLocked();
    windowServerEvents_->windowChanged(eventNumber, window);
}

void SimDesktop::membershipNoticeLocked(quint32 eventNumber, quint32 window, quint64 space) {
    changedLocked();
    // The event source takes the space before the window, the reverse of this method's parameters.
    // Both are integers, so a swapped pair would still compile.
    windowServerEvents_->membershipChanged(eventNumber, space, window);
}

void SimDesktop::spaceChangedLocked(quint32 window, quint64 left, quint64 joined) {
    if (left == joined)
        return;
    // A window going from space 3 to space 5 is reported as leaving 3, then as joining 5.
    membershipNoticeLocked(LYWindowEventLeftSpace, window, left);
    membershipNoticeLocked(LYWindowEventJoinedSpace, window, joined);
}

void SimDesktop::spacesNoticeLocked(quint32 eventNumber) {
    changedLocked();
    windowServerEvents_->spacesChanged(eventNumber);
}

// Accessibility observers hear the notifications registered with them.

void SimDesktop::postAccessibilityNotification(const LYAXElement &element, const QString &notification) {
    auto guard = lock();
    notifyObserversLocked(element, notification);
}

void SimDesktop::notifyObserversLocked(const LYAXElement &element, const QString &notification) {
    for (const auto &[id, entry] : observers_) {
        // any_of tells a matching observer once, even if it registered the same pair twice.
        // deliver is copied into the block, so a queued call does not need the entry to stay in
        // observers_.
        const bool registered =
            std::any_of(entry.registrations.begin(), entry.registrations.end(), [&](const auto &pair) {
                return pair.first == element && pair.second == notification;
            });
        if (registered)
            LYMainAsync([deliver = entry.deliver, element, notification] { deliver(element, notification); });
    }
}

quint64 SimDesktop::addObserverLocked(qint32 pid,
                                      std::function<void(const LYAXElement &, const QString &)> deliver) {
    const quint64 id = nextObserver_++;
    // The registrations start empty, so a new observer hears nothing until a pair of element and
    // notification is added to its entry.
    observers_[id] = ObserverEntry{pid, {}, std::move(deliver)};
    return id;
}
