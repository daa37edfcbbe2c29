/*
 * Keeps the program's windows in step with the workspace's hide and unhide notices. Hiding records
 * each window it takes off screen in ordered_, and showing empties that list and brings back just
 * those.
 */
#include "ui/QYApplicationHiding.h"

#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/QYOwnWindow.h"

QYApplicationHiding::QYApplicationHiding() : workspace_(LYPlatform().services.workspace) {
    if (!workspace_)
        return;
    LYNotificationCenter &center = workspace_->notificationCenter();
    for (const bool hide : {true, false})
        tokens_ << center.addObserver(
            hide ? LYWorkspaceDidHideApplication : LYWorkspaceDidUnhideApplication, nullptr,
            [this, hide](const LYNotification &notice) {
                // Only a notice whose process identifier is the program's own gets past this test.
                if (notice.userInfo.value(LYWorkspaceApplicationPIDKey).toLongLong() !=
                    workspace_->processIdentifier())
                    return;
                if (hide)
                    hidden();
                else
                    shown();
            });
}

QYApplicationHiding::~QYApplicationHiding() {
    // The observers capture this, so they must not outlive the object. Without a workspace tokens_
    // is empty and the null pointer is not touched.
    for (LYNotificationCenter::Token token : tokens_)
        workspace_->notificationCenter().removeObserver(token);
}

void QYApplicationHiding::hidden() {
    for (QWidget *window : QYRegisteredWindows())
        if (window->isVisible() && !window->isMinimized() && !QYIsPanelWindow(window)) {
            ordered_ << window;
            window->hide();
        }
}

void QYApplicationHiding::shown() {
    // The exchange empties ordered_ before the first show(). A window destroyed meanwhile reads as
    // null and is skipped.
    for (const QPointer<QWidget> &window : std::exchange(ordered_, {}))
        if (window && !window->isVisible())
            window->show();
}
