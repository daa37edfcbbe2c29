#pragma once

#include "platform/HotKeys.h"
#include "platform/InputEvent.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>

// The simulated hot-key service. Tests press and release combinations, make
// combinations "held by another application" so that registering them fails,
// make handler installation fail, and inspect what is registered.
class SimHotKeys : public HotKeys {
  public:
    struct Registration {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        LYHotKeyID hotKeyID;
        LYHotKeyTarget target = LYHotKeyTarget::Application;
    };

    LYOSStatus installHandler(LYHotKeyTarget target, const std::vector<LYEventTypeSpec> &kinds,
                              Handler handler, HandlerRef *ref) override;
    LYOSStatus removeHandler(HandlerRef ref) override;
    LYOSStatus registerHotKey(quint32 keyCode, quint32 modifiers, LYHotKeyID hotKeyID, LYHotKeyTarget target,
                              quint32 options, HotKeyRef *ref) override;
    LYOSStatus unregisterHotKey(HotKeyRef ref) override;

    // --- steering ---

    // The key goes down (again, for a repeat while held) or up. The event
    // reaches the dispatcher's handlers, then the registration target's, until
    // one answers other than LYEventNotHandledErr. Answers the last status, or
    // nullopt when no hot key has this combination.
    std::optional<LYOSStatus> press(quint32 keyCode, quint32 modifiers);
    std::optional<LYOSStatus> release(quint32 keyCode, quint32 modifiers);
    // A key event of the session's stream: a key down of a registered
    // combination (its modifiers read from the event's flags) presses it, and
    // the key's next up releases it. Answers whether a hot key took the event.
    bool keyEvent(const InputEvent &event);

    // Sends any event along the handler chain of target, as the system would
    // for an event posted there. Answers LYEventNotHandledErr when no handler
    // handled it.
    LYOSStatus send(LYHotKeyTarget target, const LYHotKeyEvent &event);

    // Another application holds the combination: registering it answers status.
    void holdElsewhere(quint32 keyCode, quint32 modifiers, LYOSStatus status = LYEventHotKeyExistsErr);
    void releaseElsewhere(quint32 keyCode, quint32 modifiers);

    // Every installation answers status from now on (LYNoErr restores success).
    void setInstallStatus(LYOSStatus status) { installStatus_ = status; }

    // --- observation ---
    std::vector<Registration> registrations() const;
    std::optional<Registration> registrationFor(quint32 keyCode, quint32 modifiers) const;
    int handlerCount(LYHotKeyTarget target) const;
    int registerCalls() const { return registerCalls_; }
    int unregisterCalls() const { return unregisterCalls_; }
    // Counts the registrations and unregistrations that took effect.
    quint64 changeCount() const { return changes_; }

  private:
    struct InstalledHandler {
        LYHotKeyTarget target;
        std::vector<LYEventTypeSpec> kinds;
        std::shared_ptr<Handler> handler;
    };

    std::optional<LYOSStatus> transition(quint32 keyCode, quint32 modifiers, quint32 kind);
    std::optional<HotKeyRef> refFor(quint32 keyCode, quint32 modifiers) const;
    LYOSStatus runChain(LYHotKeyTarget target, const LYHotKeyEvent &event);

    std::map<HandlerRef, InstalledHandler> handlers_; // ascending = installation order
    std::map<HotKeyRef, Registration> registrations_;
    std::map<std::pair<quint32, quint32>, LYOSStatus> heldElsewhere_;
    std::map<quint32, quint32> heldKeys_; // key code -> modifiers of the combination it pressed
    LYOSStatus installStatus_ = LYNoErr;
    quint64 nextRef_ = 1;
    int registerCalls_ = 0;
    int unregisterCalls_ = 0;
    std::atomic<quint64> changes_ = 0;
};
