/*
 * Keeps tables of installed handlers and registered hot keys and turns simulated key strokes into
 * hot-key events. keyEvent translates stream events into press and release; both go through
 * transition, which finds the registration and hands an event to send, and send walks the handler
 * chains with runChain. Handlers and hot keys draw their references from one counter, so a number
 * is not used twice across the two tables. Combinations held elsewhere affect registration, not
 * delivery.
 */
#include "platform/sim/SimHotKeys.h"

#include "base/Dispatch.h"

#include <algorithm>

LYOSStatus SimHotKeys::installHandler(LYHotKeyTarget target, const std::vector<LYEventTypeSpec> &kinds,
                                      Handler handler, HandlerRef *ref) {
    // Cleared before any check, so a refused call leaves 0, which is no valid reference because
    // nextRef_ starts at 1.
    if (ref)
        *ref = 0;
    if (!handler || kinds.empty() || !ref)
        return LYParamErr;
    if (installStatus_ != LYNoErr)
        return installStatus_;
    *ref = nextRef_++;
    handlers_[*ref] = InstalledHandler{target, kinds, std::make_shared<Handler>(std::move(handler))};
    return LYNoErr;
}

LYOSStatus SimHotKeys::removeHandler(HandlerRef ref) {
    return handlers_.erase(ref) ? LYNoErr : LYParamErr;
}

LYOSStatus SimHotKeys::registerHotKey(quint32 keyCode, quint32 modifiers, LYHotKeyID hotKeyID,
                                      LYHotKeyTarget target, quint32 options, HotKeyRef *ref) {
    ++registerCalls_;
    if (ref)
        *ref = 0;
    if (!ref || options != 0)
        return LYParamErr;
    // Looked up before the own registrations, so the status given to holdElsewhere wins over
    // LYEventHotKeyExistsErr when both apply.
    if (auto held = heldElsewhere_.find({keyCode, modifiers}); held != heldElsewhere_.end())
        return held->second;
    if (refFor(keyCode, modifiers))
        return LYEventHotKeyExistsErr;
    *ref = nextRef_++;
    registrations_[*ref] = Registration{keyCode, modifiers, hotKeyID, target};
    // Reached on success alone, whereas registerCalls_ above also counts refused calls.
    ++changes_;
    return LYNoErr;
}

LYOSStatus SimHotKeys::unregisterHotKey(HotKeyRef ref) {
    ++unregisterCalls_;
    if (!registrations_.erase(ref))
        return LYParamErr;
    ++changes_;
    return LYNoErr;
}

std::optional<LYOSStatus> SimHotKeys::press(quint32 keyCode, quint32 modifiers) {
    return transition(keyCode, modifiers, LYHotKeyPressedKind);
}

std::optional<LYOSStatus> SimHotKeys::release(quint32 keyCode, quint32 modifiers) {
    return transition(keyCode, modifiers, LYHotKeyReleasedKind);
}

bool SimHotKeys::keyEvent(const InputEvent &event) {
    if (event.type == LYEventKeyUp) {
        // The modifiers come from the key down, not from this event: after Command+K down and
        // Command up, K comes up without the Command flag and must still release Command+K.
        const auto held = heldKeys_.find(event.keyCode);
        if (held == heldKeys_.end())
            return false;
        const quint32 modifiers = held->second;
        heldKeys_.erase(held);
        release(event.keyCode, modifiers);
        // The up is taken even if the hot key was unregistered while held; release then finds no
        // registration and sends nothing.
        return true;
    }
    if (event.type != LYEventKeyDown)
        return false;
    const quint32 modifiers = LYCarbonModifiersForEventFlags(event.flags);
    if (!refFor(event.keyCode, modifiers))
        return false;
    heldKeys_[event.keyCode] = modifiers;
    press(event.keyCode, modifiers);
    return true;
}

std::optional<LYOSStatus> SimHotKeys::transition(quint32 keyCode, quint32 modifiers, quint32 kind) {
    const auto ref = refFor(keyCode, modifiers);
    if (!ref)
        return std::nullopt;
    // A copy, because a handler may unregister this hot key during send, which would leave a
    // reference dangling.
    const Registration registration = registrations_.at(*ref);
    LYHotKeyEvent event;
    event.kind = kind;
    event.hotKeyID = registration.hotKeyID;
    event.timeSeconds = LYUptime();
    return send(registration.target, event);
}

LYOSStatus SimHotKeys::send(LYHotKeyTarget target, const LYHotKeyEvent &event) {
    const LYOSStatus status = runChain(LYHotKeyTarget::Dispatcher, event);
    // A hot key targeting the dispatcher has had its chain run already; going on would offer the
    // event to handlers of another target.
    if (status != LYEventNotHandledErr || target == LYHotKeyTarget::Dispatcher)
        return status;
    return runChain(LYHotKeyTarget::Application, event);
}

// Handlers may install, remove or unregister while an event is delivered, so
// the chain is taken before the first call and each handler is kept alive for
// its own call.
LYOSStatus SimHotKeys::runChain(LYHotKeyTarget target, const LYHotKeyEvent &event) {
    std::vector<std::pair<HandlerRef, std::shared_ptr<Handler>>> chain;
    // Runs from the highest reference down, so the handler installed last is asked first: with
    // references 1 and 3, 3 comes before 1.
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
        const InstalledHandler &installed = it->second;
        const bool wanted = std::find(installed.kinds.begin(), installed.kinds.end(),
                                      LYEventTypeSpec{event.eventClass, event.kind}) != installed.kinds.end();
        if (installed.target == target && wanted)
            chain.emplace_back(it->first, installed.handler);
    }
    for (const auto &[ref, handler] : chain) {
        // A handler removed by an earlier one in this chain is skipped, although the shared
        // pointer still keeps it alive.
        if (!handlers_.count(ref))
            continue;
        const LYOSStatus status = (*handler)(event);
        if (status != LYEventNotHandledErr)
            return status;
    }
    return LYEventNotHandledErr;
}

// Affects later registerHotKey calls; a registration already made stays and can still be pressed.
void SimHotKeys::holdElsewhere(quint32 keyCode, quint32 modifiers, LYOSStatus status) {
    heldElsewhere_[{keyCode, modifiers}] = status;
}

void SimHotKeys::releaseElsewhere(quint32 keyCode, quint32 modifiers) {
    heldElsewhere_.erase({keyCode, modifiers});
}

std::vector<SimHotKeys::Registration> SimHotKeys::registrations() const {
    std::vector<Registration> all;
    for (const auto &[ref, registration] : registrations_)
        all.push_back(registration);
    return all;
}

std::optional<SimHotKeys::Registration> SimHotKeys::registrationFor(quint32 keyCode,
                                                                    quint32 modifiers) const {
    if (const auto ref = refFor(keyCode, modifiers))
        return registrations_.at(*ref);
    return std::nullopt;
}

int SimHotKeys::handlerCount(LYHotKeyTarget target) const {
    return int(std::count_if(handlers_.begin(), handlers_.end(),
                             [target](const auto &entry) { return entry.second.target == target; }));
}

std::optional<HotKeys::HotKeyRef> SimHotKeys::refFor(quint32 keyCode, quint32 modifiers) const {
    // At most one entry can match, since registerHotKey refuses a combination that is already
    // registered.
    for (const auto &[ref, registration] : registrations_)
        if (registration.keyCode == keyCode && registration.modifiers == modifiers)
            return ref;
    return std::nullopt;
}
