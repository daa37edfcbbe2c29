#pragma once

#include "platform/InputEvent.h"

#include <QList>
#include <QtGlobal>

class SymbolicHotKeys;

// The system's own application switcher. While symbolic hot key 1 is on,
// Command-Tab reaches it (Command-Shift-Tab while hot key 2 is on) instead of
// global hot keys and applications, and it records the press; a program that
// took Command-Tab over switched them off. Without symbolic hot keys (none
// given) it takes nothing. Main thread only.
class SimSystemSwitcher {
  public:
    struct Press {
        bool reverse = false; // Command-Shift-Tab
        double uptime = 0;
        bool operator==(const Press &) const = default;
    };

    // Not owned; null: the system's hot keys are unknown and take nothing.
    void setSymbolicHotKeys(SymbolicHotKeys *hotKeys) { hotKeys_ = hotKeys; }

    // A key event that passed the session's taps: true when the switcher took
    // it (a key down it records, or the up of a key it took).
    bool take(const InputEvent &event);

    const QList<Press> &presses() const { return presses_; }

  private:
    SymbolicHotKeys *hotKeys_ = nullptr;
    QList<Press> presses_;
    bool holdsTab_ = false; // the Tab key's down went here: so does its up
};
