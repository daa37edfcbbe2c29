#pragma once

#include "app/QYExternalCommand.h"

#include <QJsonArray>
#include <functional>

class QYRunLog;
class QYShellAlerts;
struct QYShellState;

// Handles external commands (URLs, scripting commands) and the three actions
// that the status menu, the global hot keys and the external commands share.
// Refuses everything while an operation runs and asks before any change.
// Main thread only; the confirmation runs modally inside handle().
class QYExternalCommandHandler {
  public:
    // What the handler asks of the rest of the shell; an empty one does nothing.
    struct Actions {
        std::function<void()> showMain;                    // the workspace on the layouts page
        std::function<void()> restoreAll;                  // manual restore, current layout, all apps
        std::function<void()> storeAll;                    // store all windows into the current layout
        std::function<void()> showMenu;                    // the status menu at the pointer
        std::function<void(int row)> activateProfileAtRow; // select the row, commit its arrangement
        std::function<const QJsonArray &()> profiles;      // the saved layouts in stored order
    };

    QYExternalCommandHandler(const QYShellState &state, QYRunLog &log, QYShellAlerts &alerts, Actions actions)
        : state_(state), log_(log), alerts_(alerts), actions_(std::move(actions)) {}

    void handle(const QYExternalCommand &command);
    // A "lanye:" URL is handled at once; anything else is ignored.
    void handleURL(const QString &url);
    // "restoreAll", "storeAll" or "menu"; anything else does nothing.
    void performAction(const QString &action);

  private:
    void activate(const QString &name);

    const QYShellState &state_;
    QYRunLog &log_;
    QYShellAlerts &alerts_;
    Actions actions_;
};
