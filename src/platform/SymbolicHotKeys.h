#pragma once

// The window server's symbolic hot keys: the system's own shortcuts, each
// switched on or off by number. They are the user's session state, shared by
// every process of the user: what one process switches off, another can switch
// back on. Any thread of one process at a time.
constexpr int LYSymbolicHotKeyCommandTab = 1;      // Command-Tab, application switching
constexpr int LYSymbolicHotKeyCommandShiftTab = 2; // Command-Shift-Tab, switching backwards

class SymbolicHotKeys {
  public:
    virtual ~SymbolicHotKeys() = default;

    // Whether the system lets this process read and set them. When false the
    // other two must not be called: nothing may be switched off.
    virtual bool available() = 0;
    virtual bool isEnabled(int hotKey) = 0;
    // The result is not reported: read the state back to know it.
    virtual void setEnabled(int hotKey, bool enabled) = 0;
};
