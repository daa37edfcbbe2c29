#pragma once

#include "platform/InputEvent.h"

#include <QObject>
#include <functional>

class QKeyEvent;

// The program's own keyboard shortcuts, seen before the main menu and the key
// window: installed on the application as the local key-down monitor. On
// Linux Qt's Control modifier stands in for Command. Main thread only.
class QYWindowShortcuts : public QObject {
  public:
    using KeyHandler = std::function<bool(const InputEvent &key)>;

    // The features' own keys as virtual key codes, asked in this order; true
    // consumes the event. Keys without a virtual key code reach none of them.
    KeyHandler windowSwitcherKey, dockPreviewKey, appSwitcherPreviewKey;
    // Command-, and Command-Q.
    std::function<void()> settings, terminate;
    // Whether the application shows a modal window; Qt's answer when empty.
    std::function<bool()> hasModalWindow;

    // true: consumed (the event goes no further).
    bool handleWindowShortcut(QKeyEvent *event);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    bool modal() const;

    // Set when the shortcut-override stage consumed a key: its key press
    // that follows is swallowed too.
    bool swallowPress_ = false;
    // The override being offered; a key press or release ends it.
    const QEvent *seenOverride_ = nullptr;
};
