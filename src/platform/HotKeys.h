#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

// Global hot keys in the manner of the Carbon event manager: a combination is
// registered with a four-character signature and an identity on an event
// target; a press or release reaches the handlers installed for it as a
// hot-key event. Several owners share a target ("QYhk" layout hot keys, "LYAp"
// direct shortcuts, "LYQL" quick layout on the application target; "LYWK"
// window switcher on the dispatcher target): each handler acts on its own
// signature only and answers LYEventNotHandledErr for anything else, which
// passes the event to the next handler.
//
// Hot keys are not events of the session event tap: they keep arriving while
// secure event input is on. Every operation and every handler call happens on
// the main thread.

using LYOSStatus = qint32;

constexpr LYOSStatus LYNoErr = 0;
constexpr LYOSStatus LYParamErr = -50;
constexpr LYOSStatus LYEventInternalErr = -9868;
constexpr LYOSStatus LYEventNotHandledErr = -9874;
constexpr LYOSStatus LYEventHotKeyExistsErr = -9878;

// "LYAp" as the 32-bit four-character code, first character in the high byte.
constexpr quint32 LYFourCharCode(const char (&code)[5]) {
    return quint32(quint8(code[0])) << 24 | quint32(quint8(code[1])) << 16 | quint32(quint8(code[2])) << 8 |
           quint32(quint8(code[3]));
}

constexpr quint32 LYKeyboardEventClass = LYFourCharCode("keyb");
constexpr quint32 LYHotKeyPressedKind = 5;
constexpr quint32 LYHotKeyReleasedKind = 6;

// Carbon modifier masks of a registration.
constexpr quint32 LYCarbonCommandKey = 256;
constexpr quint32 LYCarbonShiftKey = 512;
constexpr quint32 LYCarbonOptionKey = 2048;
constexpr quint32 LYCarbonControlKey = 4096;

// The Carbon mask of an event's modifier flags (Shift, Control, Option and
// Command; other flags are ignored).
quint32 LYCarbonModifiersForEventFlags(quint64 flags);
// The event modifier flags of Carbon masks.
quint64 LYEventFlagsForCarbonModifiers(quint32 modifiers);

// The event dispatcher target sees every hot-key event first; the application
// target sees those registered on it once the dispatcher's handlers passed.
enum class LYHotKeyTarget { Application, Dispatcher };

struct LYHotKeyID {
    quint32 signature = 0;
    quint32 id = 0;
    bool operator==(const LYHotKeyID &) const = default;
};

struct LYEventTypeSpec {
    quint32 eventClass = 0;
    quint32 kind = 0;
    bool operator==(const LYEventTypeSpec &) const = default;
};

struct LYHotKeyEvent {
    quint32 eventClass = LYKeyboardEventClass;
    quint32 kind = LYHotKeyPressedKind;
    // The direct-object parameter; absent when it cannot be read.
    std::optional<LYHotKeyID> hotKeyID;
    double timeSeconds = 0; // uptime of the key transition
};

class HotKeys {
  public:
    using Handler = std::function<LYOSStatus(const LYHotKeyEvent &event)>;
    using HandlerRef = quint64; // 0 is never a valid reference
    using HotKeyRef = quint64;  // 0 is never a valid reference

    virtual ~HotKeys() = default;

    // Installs handler for the given event kinds on target. Later handlers of a
    // target are asked before earlier ones. On success *ref is non-zero.
    virtual LYOSStatus installHandler(LYHotKeyTarget target, const std::vector<LYEventTypeSpec> &kinds,
                                      Handler handler, HandlerRef *ref) = 0;
    virtual LYOSStatus removeHandler(HandlerRef ref) = 0;

    // Registers keyCode (a virtual key code) with Carbon modifiers. A
    // combination held by this or another process is refused with
    // LYEventHotKeyExistsErr and *ref stays 0.
    virtual LYOSStatus registerHotKey(quint32 keyCode, quint32 modifiers, LYHotKeyID hotKeyID,
                                      LYHotKeyTarget target, quint32 options, HotKeyRef *ref) = 0;
    virtual LYOSStatus unregisterHotKey(HotKeyRef ref) = 0;
};
