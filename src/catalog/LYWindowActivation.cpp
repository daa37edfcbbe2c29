/*
 * Brings one window forward with keyboard focus and reports success only after seeing that it has
 * it. start chooses between two paths: the program's own windows are handled on the main thread
 * through Qt and re-checked by timer, while another application's window goes through unminimize
 * on the queue, request on main and bringForward on the queue again. Those steps pass on what they
 * found in wasMinimized_, wasHidden_, accepted_ and front0_. After start, the guard is asked again
 * and again, so a superseded run stops early.
 */
#include "catalog/LYWindowActivation.h"

#include "base/LYActivationNotices.h"
#include "base/LYNotificationCenter.h"
#include "catalog/LYWindowError.h"
#include "catalog/LYWindowValidation.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/QYOwnWindow.h"

#include <QVariantList>

namespace {

qint32 ownPID() {
    return LYPlatform().workspace().processIdentifier();
}

qint32 frontmostPID() {
    return LYPlatform().workspace().frontmostProcessIdentifier();
}

bool applicationHidden(qint32 pid) {
    const std::optional<LYRunningApplication> app = LYPlatform().workspace().runningApplication(pid);
    return app && app->hidden;
}

// A failed read or a value that is not a boolean counts as false, so unminimize leaves a window
// alone when its state cannot be read.
bool readsTrue(const LYAXValueResult &read) {
    return read.error == LYAXErrorSuccess && read.value.typeId() == QMetaType::Bool && read.value.toBool();
}

} // namespace

bool LYLocalApplicationHidden() {
    return applicationHidden(ownPID());
}

void LYUnhideLocalApplication() {
    LYPlatform().workspace().unhide(ownPID());
}

void LYActivateLocalApplication() {
    LYPlatform().workspace().activate(ownPID(), LYActivateIgnoringOtherApps);
}

void LYWindowActivation::start() {
    if (item_->pid == ownPID())
        startOwn();
    else
        onQueue(&LYWindowActivation::unminimize);
}

// ---- the program's own window (main thread)

void LYWindowActivation::startOwn() {
    window_ = item_->localWindow;
    savedFrame_ = QYWindowFrame(window_);
    preserveFrame_ = !window_->isFullScreen();
    // A visible program is never unhidden: switching back to a visible own
    // window changes nothing about the application.
    if (LYLocalApplicationHidden())
        LYUnhideLocalApplication();
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    if (window_->isMinimized())
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    LYNotificationCenter::defaultCenter().post(LYWindowWillActivateNotification, window_.data());
    LYActivateLocalApplication();
    window_->show();
    window_->raise();
    window_->activateWindow();
    keepOwnFrame();
    // The key window is known only once the window system answered.
    LYMainAsync(
        [self = std::static_pointer_cast<LYWindowActivation>(shared_from_this())] { self->confirmOwn(0); });
}

// Runs right after the activation and again on the first confirmation turn, since the window
// system may move the window after the calls have returned. The QPointer is null once the widget
// is gone.
void LYWindowActivation::keepOwnFrame() {
    if (preserveFrame_ && window_ && QYWindowFrame(window_) != savedFrame_)
        QYSetWindowFrame(window_, savedFrame_);
}

void LYWindowActivation::confirmOwn(int attempt) {
    std::optional<LYError> error = guard();
    if (!error)
        error = LYValidateWindowItem(*item_);
    if (error) {
        complete(error);
        return;
    }
    // Later attempts leave the frame alone, so a move the user makes while focus is still being
    // confirmed is not undone.
    if (attempt == 0)
        keepOwnFrame();
    if (window_->isActiveWindow()) {
        complete(std::nullopt);
        return;
    }
    // Attempts run from 0 to 12: 13 checks with 12 waits of 25 ms between them, so failure is
    // reported after about 300 ms.
    if (attempt >= OwnConfirmations) {
        complete(LYWindowError(LYWindowErrorFocusUnconfirmed, QStringLiteral("未确认目标窗口获得焦点。")));
        return;
    }
    // The captured shared pointer keeps this run alive between checks; the catalog does not store
    // it.
    LYMainAfter(OwnConfirmationInterval,
                [self = std::static_pointer_cast<LYWindowActivation>(shared_from_this()), attempt] {
                    self->confirmOwn(attempt + 1);
                });
}

// ---- another application's window

void LYWindowActivation::unminimize() {
    if (const std::optional<LYError> error = guard()) {
        finish(error);
        return;
    }
    Accessibility &ax = LYPlatform().accessibility();
    ax.setMessagingTimeout(item_->axElement, MessagingTimeout);
    wasMinimized_ = readsTrue(ax.copyAttributeValue(item_->axElement, QStringLiteral("AXMinimized")));
    if (wasMinimized_) {
        if (const std::optional<LYError> error = guard()) {
            finish(error);
            return;
        }
        // The result is only stored here. request looks at it after validating the window, so a
        // window that has vanished is reported as such and not as a refusal.
        unminimizeResult_ = ax.setAttributeValue(item_->axElement, QStringLiteral("AXMinimized"), false);
    }
    onMain(&LYWindowActivation::request);
}

void LYWindowActivation::request() {
    std::optional<LYError> error = guard();
    if (!error)
        error = LYValidateWindowItem(*item_);
    if (!error && wasMinimized_ && unminimizeResult_ != LYAXErrorSuccess)
        error = LYWindowError(LYWindowErrorUnminimizeRefused, QStringLiteral("系统未允许恢复该最小化窗口。"));
    if (!error)
        error = guard();
    if (error) {
        finish(error);
        return;
    }
    Workspace &workspace = LYPlatform().workspace();
    wasHidden_ = applicationHidden(item_->pid);
    if (wasHidden_)
        workspace.unhide(item_->pid);
    const QRectF frame = item_->frame;
    LYNotificationCenter::defaultCenter().post(
        LYExternalWindowWillActivateNotification, nullptr,
        {{QStringLiteral("windowID"), item_->windowID},
         {QStringLiteral("pid"), item_->pid},
         {QStringLiteral("rect"), QVariantList{frame.x(), frame.y(), frame.width(), frame.height()}}});
    if (const std::optional<LYError> late = guard()) {
        finish(late);
        return;
    }
    // The process in front before the request is the reference for waitForFrontmost. If it is
    // already the target, activate is skipped and counts as accepted.
    front0_ = frontmostPID();
    accepted_ = front0_ == item_->pid || workspace.activate(item_->pid, 0);
    onQueue(&LYWindowActivation::bringForward);
}

void LYWindowActivation::bringForward() {
    if (const std::optional<LYError> error = guard()) {
        finish(error);
        return;
    }
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXElement application = ax.applicationElement(item_->pid);
    ax.setMessagingTimeout(application, MessagingTimeout);
    // False means the run has already finished with the guard's error. True says only that the
    // waiting is over, so the front process is checked again below.
    if (!waitForFrontmost(application, front0_))
        return;
    if (frontmostPID() != item_->pid) {
        finish(LYWindowError(LYWindowErrorNotFrontmost, QStringLiteral("未确认目标应用进入前台。")));
        return;
    }
    const LYAXElement &window = item_->axElement;
    int raised = LYAXErrorSuccess;
    // The guard is asked before each step. Only the result of AXRaise is kept, for the text of the
    // last error; the focus check below decides about success.
    const std::function<void()> steps[] = {
        [&] {
            ax.setAttributeValue(application, QStringLiteral("AXFocusedWindow"), QVariant::fromValue(window));
        },
        [&] { ax.setAttributeValue(window, QStringLiteral("AXMain"), true); },
        [&] { raised = ax.performAction(window, QStringLiteral("AXRaise")); },
        [&] { ax.setAttributeValue(window, QStringLiteral("AXFocused"), true); },
    };
    for (const std::function<void()> &step : steps) {
        if (const std::optional<LYError> error = guard()) {
            finish(error);
            return;
        }
        step();
    }
    // At most 12 checks with 0.06 s after each, about 0.72 s. Losing the front position ends the
    // loop early with the same unconfirmed error.
    for (int check = 0; check < FocusChecks; ++check) {
        if (const std::optional<LYError> error = guard()) {
            finish(error);
            return;
        }
        if (frontmostPID() != item_->pid)
            break;
        const LYAXValueResult focused = ax.copyAttributeValue(application, QStringLiteral("AXFocusedWindow"));
        const LYAXElement element =
            focused.error == LYAXErrorSuccess ? focused.value.value<LYAXElement>() : LYAXElement();
        // The focused element matches when it equals the record's element or, failing that, has
        // the same window number. With a windowID of 0 the number is not asked for.
        const bool same = !element.isNull() && (element == window || (item_->windowID != 0 && [&] {
                                                    const LYAXNumberResult number = ax.windowNumber(element);
                                                    return number.error == LYAXErrorSuccess &&
                                                           number.value == item_->windowID;
                                                }()));
        if (same && frontmostPID() == item_->pid) {
            finish(std::nullopt);
            return;
        }
        LYQueueSleep(FocusCheckInterval);
    }
    finish(LYWindowError(LYWindowErrorFocusUnconfirmed,
                         QStringLiteral("已请求激活应用，但未确认目标窗口获得焦点（AX %1）。").arg(raised)));
}

// Polls until the application is frontmost, another one came forward, or the
// budget is spent; nudges it through Accessibility while the old front
// application stays in front. False when the guard ended the run.
bool LYWindowActivation::waitForFrontmost(const LYAXElement &application, qint32 front0) {
    Accessibility &ax = LYPlatform().accessibility();
    // 10 polls of 0.04 s give 0.4 s; 25 polls give a full second.
    const int budget = wasMinimized_ || wasHidden_ ? ParkedFrontmostPolls : FrontmostPolls;
    bool unhideSent = false;
    bool frontmostSent = false;
    for (int poll = 0; poll < budget; ++poll) {
        const qint32 front = frontmostPID();
        if (front == item_->pid)
            return true;
        if (const std::optional<LYError> error = guard()) {
            finish(error);
            return false;
        }
        // A value of 0 or less names no application, so it does not end the wait.
        if (front > 0 && front != front0)
            return true; // another application came forward
        // An accepted request gets polls 0 and 1 to take effect by itself, so the first nudge
        // comes about 80 ms in. A refused one is nudged from poll 0.
        const bool patient = accepted_ && poll < 2;
        if (!patient && front == front0) {
            // A hidden application is asked once to show itself. Resetting frontmostSent lets
            // AXFrontmost go out after it has become visible.
            if (wasHidden_ && applicationHidden(item_->pid)) {
                if (!unhideSent)
                    ax.setAttributeValue(application, QStringLiteral("AXHidden"), false);
                unhideSent = true;
                frontmostSent = false;
            } else if (!frontmostSent) {
                ax.setAttributeValue(application, QStringLiteral("AXFrontmost"), true);
                frontmostSent = true;
            }
        }
        LYQueueSleep(FrontmostPollInterval);
    }
    return true;
}
