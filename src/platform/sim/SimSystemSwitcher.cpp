/*
 * Decides whether a Tab key event goes to the simulated switcher, and remembers a taken key down
 * so that the matching key up is taken as well.
 */
#include "platform/sim/SimSystemSwitcher.h"

#include "base/Dispatch.h"
#include "platform/SymbolicHotKeys.h"

namespace {

constexpr quint16 TabKey = 48;
constexpr quint64 ModifierMask =
    LYEventFlagShift | LYEventFlagControl | LYEventFlagOption | LYEventFlagCommand | LYEventFlagFunction;

} // namespace

bool SimSystemSwitcher::take(const InputEvent &event) {
    if (event.keyCode != TabKey)
        return false;
    // The up is judged by the held flag alone, so it still follows its down when Command was
    // released first or the hot key was switched off meanwhile.
    if (event.type == LYEventKeyUp) {
        const bool held = holdsTab_;
        holdsTab_ = false;
        return held;
    }
    if (event.type != LYEventKeyDown || !hotKeys_ || !hotKeys_->available())
        return false;
    const quint64 flags = event.flags & ModifierMask;
    const bool reverse = flags == (LYEventFlagCommand | LYEventFlagShift);
    if (flags != LYEventFlagCommand && !reverse)
        return false;
    if (!hotKeys_->isEnabled(reverse ? LYSymbolicHotKeyCommandShiftTab : LYSymbolicHotKeyCommandTab))
        return false;
    holdsTab_ = true;
    presses_.append({reverse, LYUptime()});
    return true;
}
