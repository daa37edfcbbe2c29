/*
 * Registers global hot keys and sends each press to the trigger under its binding key. A change
 * takes two steps: registerBinding creates the new hot key while the old one still works, then
 * adopt swaps it in or discard takes it back. Both routes may lead to the same key in between.
 */
#include "quicklayout/QLHotkeys.h"

#include "platform/Platform.h"
#include "quicklayout/QLPlan.h"
#include "quicklayout/QLStore.h"

bool QLHotkeys::installHandler() {
    if (handler_)
        return true;
    HotKeys::HandlerRef ref = 0;
    const LYOSStatus status = LYPlatform().hotKeys().installHandler(
        LYHotKeyTarget::Application, {{LYKeyboardEventClass, LYHotKeyPressedKind}},
        [this](const LYHotKeyEvent &event) { return receive(event); }, &ref);
    // handler_ stays 0 on failure, so the next registration tries again.
    if (status != LYNoErr || !ref)
        return false;
    handler_ = ref;
    return true;
}

QLRegistration QLHotkeys::registerBinding(const QJsonObject &binding, const QString &key, LYError *error) {
    if (!installHandler()) {
        QLFail(error, QStringLiteral("无法建立布局快捷键监听。"));
        return {};
    }
    const quint32 id = nextID_++;
    HotKeys::HotKeyRef ref = 0;
    const LYOSStatus status = LYPlatform().hotKeys().registerHotKey(
        QLBindingKeyCode(binding), QLBindingModifiers(binding), LYHotKeyID{Signature, id},
        LYHotKeyTarget::Application, 0, &ref);
    if (status != LYNoErr || !ref) {
        QLFail(error, QStringLiteral("快捷键被系统或其他应用占用（%1），原设置保留。").arg(status));
        return {};
    }
    // refs_ does not hold the new hot key yet, and stop() unregisters only what refs_ holds, so
    // each success must be followed by adopt or discard.
    routes_[id] = key;
    return QLRegistration{ref, id};
}

void QLHotkeys::adopt(const QString &key, QLRegistration registration) {
    std::erase_if(routes_, [&](const auto &route) {
        return route.second == key && (!registration || route.first != registration.id);
    });
    // The registration must not be the one already adopted for this key, since it would be
    // unregistered here and then stored again.
    if (const auto old = refs_.find(key); old != refs_.end()) {
        LYPlatform().hotKeys().unregisterHotKey(old->second);
        refs_.erase(old);
    }
    if (registration)
        refs_[key] = registration.ref;
}

// Leaves refs_ alone, so it is meant for a registration that was not adopted.
void QLHotkeys::discard(QLRegistration registration) {
    LYPlatform().hotKeys().unregisterHotKey(registration.ref);
    routes_.erase(registration.id);
}

void QLHotkeys::stop() {
    for (const auto &[key, ref] : refs_)
        LYPlatform().hotKeys().unregisterHotKey(ref);
    refs_.clear();
    routes_.clear();
    if (handler_)
        LYPlatform().hotKeys().removeHandler(handler_);
    // Zeroed so that a second stop() skips the removal and a later registration installs the
    // handler anew.
    handler_ = 0;
}

LYOSStatus QLHotkeys::receive(const LYHotKeyEvent &event) {
    if (!event.hotKeyID || event.hotKeyID->signature != Signature)
        return LYEventNotHandledErr;
    const auto route = routes_.find(event.hotKeyID->id);
    if (route == routes_.end())
        return LYEventNotHandledErr;
    // The trigger may change the routes; it gets its own copy of the key.
    const QString key = route->second;
    trigger_(key);
    return LYNoErr;
}
