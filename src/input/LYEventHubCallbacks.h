#pragma once

#include "platform/InputEvent.h"

#include <QPointF>
#include <QString>
#include <functional>
#include <utility>

// The callbacks the shell sets on the event hub, once, at launch. Each may be
// left empty: an empty question answers false, an empty notice is not sent.
// All are called on the main thread; several are called from inside the tap
// callback and may call back into the hub.
struct LYEventHubCallbacks {
    // Secure keyboard input just turned on.
    std::function<void()> onSecureInputBegan;
    // One line of the health log, without its time.
    std::function<void(const QString &line)> onDiagnostic;
    // The login session became usable (true) or unusable (false).
    std::function<void(bool available)> onSessionAvailabilityChanged;
    // A key event for the window switcher, then the Dock preview; true consumes it.
    std::function<bool(const InputEvent &event, quint32 type)> onWindowEvent;
    std::function<bool()> windowKeyboardNeeded;
    std::function<bool()> dockPointerNeeded;
    std::function<bool()> focusPointerNeeded;
    // A left button went down; never swallows the event.
    std::function<void(QPointF location, quint64 timestamp)> onFocusPointerDown;
    // A pointer event for the Dock preview; true consumes it.
    std::function<bool(const InputEvent &event, quint32 type)> onDockPointerEvent;
    // The window switcher's and the Dock preview's interactions must end.
    std::function<void()> cancelWindowSwitcher;
};

// An empty question answers false.
inline bool LYAsk(const std::function<bool()> &question) {
    return question && question();
}

// An empty notice is not sent.
template <typename Notice, typename... Args> void LYNotify(const Notice &notice, Args &&...args) {
    if (notice)
        notice(std::forward<Args>(args)...);
}
