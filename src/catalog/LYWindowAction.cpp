/*
 * Carries out one window action by one of three routes chosen in start(): the program's own window
 * through Qt on main, a hide or quit request to another application on main, or a step on the
 * catalog's queue through Accessibility. On the queue, actOnWindow() runs the step, which returns
 * a result code or leaves its own error in stopped_, and stopped_ takes precedence. The routes
 * report through complete() or finish() of the base class. Screen frames are collected on main
 * before the step is queued, because maximize() reads them there.
 */
#include "catalog/LYWindowAction.h"

#include "base/Dispatch.h"
#include "catalog/LYWindowActivation.h"
#include "catalog/LYWindowError.h"
#include "catalog/LYWindowRows.h"
#include "platform/Accessibility.h"
#include "platform/Displays.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/QYApplicationTermination.h"
#include "ui/QYOwnWindow.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>
#include <cmath>

namespace {

const QString NoDisplayText = QStringLiteral("未找到可用显示器。");
const QString FullScreenText = QStringLiteral("请先退出全屏，再最大化窗口。");

qint32 ownPID() {
    return LYPlatform().workspace().processIdentifier();
}

// Frames that merely touch share no area and give 0; two 100 × 100 frames shifted by 50 sideways
// give 5000.
double overlapArea(const QRectF &a, const QRectF &b) {
    const QRectF common = a.intersected(b);
    return common.isValid() ? common.width() * common.height() : 0;
}

bool usableScreen(const QRectF &frame) {
    return std::isfinite(frame.x()) && std::isfinite(frame.y()) && std::isfinite(frame.width()) &&
           std::isfinite(frame.height()) && frame.width() > 1 && frame.height() > 1;
}

// With full set, whole screens instead of their visible parts. Both lists follow the order of
// screens(), so an index found in one fits the other.
QList<QRectF> visibleFrames(bool full = false) {
    const QList<LYScreen> screens = LYPlatform().displays().screens();
    QList<QRectF> frames;
    for (const LYScreen &screen : screens)
        frames.append(LYTopLeftFrame(full ? screen.frame : screen.visibleFrame, screens));
    return frames;
}

} // namespace

QRectF LYAXFrame(const LYAXElement &element) {
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXValueResult position = ax.copyAttributeValue(element, QStringLiteral("AXPosition"));
    const LYAXValueResult size = ax.copyAttributeValue(element, QStringLiteral("AXSize"));
    // A failed read is passed on as an empty value, whatever came with the error.
    return LYAXFrameFromValues(position.error == LYAXErrorSuccess ? position.value : QVariant(),
                               size.error == LYAXErrorSuccess ? size.value : QVariant());
}

std::optional<qsizetype> LYLargestOverlapScreen(const QRectF &frame, const QList<QRectF> &screens) {
    std::optional<qsizetype> best;
    // Below any area, so the first screen wins even with an overlap of 0. The strict comparison
    // keeps the earlier screen on a tie: areas 0, 5000, 5000 give index 1.
    double bestArea = -1.0;
    const bool usable = LYFrameUsable(frame);
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const double area = usable ? overlapArea(frame, screens[i]) : 0;
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

LYWindowAction::LYWindowAction(std::shared_ptr<LYCatalogState> state, std::weak_ptr<LYSerialQueue> queue,
                               LYWindowItemRef item, quint64 generation, Completion completion,
                               QString action)
    : LYWindowActionRun(std::move(state), std::move(queue), std::move(item), generation,
                        std::move(completion)),
      action_(std::move(action)) {}

void LYWindowAction::start() {
    // Tested before the action name, so hiding or quitting this program also goes through
    // startOwn().
    if (item_->pid == ownPID()) {
        startOwn();
    } else if (action_ == QLatin1String("hideApp") || action_ == QLatin1String("quitApp")) {
        askApplication();
    } else {
        screens_ = visibleFrames();
        onQueue(&LYWindowAction::actOnWindow);
    }
}

// ---- the program's own window: at once, on main

void LYWindowAction::startOwn() {
    QWidget *window = item_->localWindow.data();
    if (action_ == QLatin1String("close")) {
        window->close();
    } else if (action_ == QLatin1String("minimize")) {
        window->showMinimized();
    } else if (action_ == QLatin1String("maximize")) {
        if (const std::optional<LYError> error = ownMaximize()) {
            complete(error);
            return;
        }
    } else if (action_ == QLatin1String("fullscreen")) {
        if (window->isFullScreen())
            window->showNormal();
        else
            window->showFullScreen();
    } else if (action_ == QLatin1String("hideApp")) {
        LYPlatform().workspace().hide(ownPID());
    } else if (action_ == QLatin1String("quitApp")) {
        // Success first: the program ends on the next turn.
        complete(std::nullopt);
        LYMainAsync([] { QYTerminateApplication(); });
        return;
    }
    // Reported within the same call, without the second guard check that finish() makes.
    complete(std::nullopt);
}

// The visible frame of the screen showing most of the window.
std::optional<LYError> LYWindowAction::ownMaximize() {
    QWidget *window = item_->localWindow.data();
    if (window->isFullScreen())
        return LYWindowError(LYWindowErrorActionFailed, FullScreenText);
    const QRectF frame = QYWindowFrame(window);
    // The overlap is judged on whole screens, so a window lying entirely in a strip outside the
    // visible frame still finds its screen; the target below is the visible frame.
    const QList<QRectF> screens = visibleFrames(true);
    const std::optional<qsizetype> screen = LYLargestOverlapScreen(frame, screens);
    // LYLargestOverlapScreen() names the first screen even when none overlaps, so the area is
    // checked again to refuse a window off every screen.
    if (!screen || overlapArea(frame, screens[*screen]) <= 0)
        return LYWindowError(LYWindowErrorActionFailed, NoDisplayText);
    QYSetWindowFrame(window, visibleFrames()[*screen]);
    return std::nullopt;
}

// ---- another application

void LYWindowAction::askApplication() {
    Workspace &workspace = LYPlatform().workspace();
    if (const std::optional<LYError> error = guard()) {
        finish(error);
        return;
    }
    const bool hide = action_ == QLatin1String("hideApp");
    // True means the request was taken; nothing here waits for the application to hide or quit.
    const bool accepted = hide ? workspace.hide(item_->pid) : workspace.terminate(item_->pid);
    if (!accepted) {
        finish(LYWindowError(LYWindowErrorRequestDeclined,
                             QStringLiteral("应用未接受该请求；如有未保存内容，请先处理应用自己的提示。")));
        return;
    }
    finish(std::nullopt);
}

void LYWindowAction::actOnWindow() {
    // The step may have waited in the queue, so the generation can have moved since start().
    if (const std::optional<LYError> error = guard()) {
        finish(error);
        return;
    }
    // Limits how long an unresponsive application can hold up the catalog's queue.
    LYPlatform().accessibility().setMessagingTimeout(item_->axElement, MessagingTimeout);
    int result = LYAXErrorSuccess;
    if (action_ == QLatin1String("close"))
        result = close();
    else if (action_ == QLatin1String("minimize"))
        result = minimize();
    else if (action_ == QLatin1String("fullscreen"))
        result = toggleFullScreen();
    else
        result = maximize();
    // A step that stopped also returns LYAXErrorFailure as a filler; turning that code into an
    // error would hide the real reason.
    if (stopped_)
        finish(stopped_);
    else
        finish(result == LYAXErrorSuccess ? std::nullopt : std::optional(LYAXActionError(result)));
}

// Presses the window's own close button, so success means the press was accepted, not that the
// window is gone.
int LYWindowAction::close() {
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXValueResult read = ax.copyAttributeValue(item_->axElement, QStringLiteral("AXCloseButton"));
    const LYAXElement button =
        read.error == LYAXErrorSuccess ? read.value.value<LYAXElement>() : LYAXElement();
    // Covers a failed read as well as a value that is not an element.
    if (button.isNull()) {
        stopped_ = LYWindowError(LYWindowErrorActionFailed, QStringLiteral("该窗口没有可用的关闭按钮。"));
        return LYAXErrorFailure;
    }
    // The button is an element of its own, so it gets its own limit.
    ax.setMessagingTimeout(button, MessagingTimeout);
    // Assigns and tests at once: an objection is kept in stopped_ for actOnWindow(). It is asked
    // after the read, which may have taken time.
    if ((stopped_ = guard()))
        return LYAXErrorFailure;
    return ax.performAction(button, QStringLiteral("AXPress"));
}

int LYWindowAction::minimize() {
    if ((stopped_ = guard()))
        return LYAXErrorFailure;
    return LYPlatform().accessibility().setAttributeValue(item_->axElement, QStringLiteral("AXMinimized"),
                                                          true);
}

// A missing value counts as not in full screen.
int LYWindowAction::toggleFullScreen() {
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXValueResult read = ax.copyAttributeValue(item_->axElement, QStringLiteral("AXFullScreen"));
    // The type is checked because toBool() would also accept a number or a text; such a value
    // counts as off, and true is then written.
    const bool on =
        read.error == LYAXErrorSuccess && read.value.typeId() == QMetaType::Bool && read.value.toBool();
    if ((stopped_ = guard()))
        return LYAXErrorFailure;
    return ax.setAttributeValue(item_->axElement, QStringLiteral("AXFullScreen"), !on);
}

int LYWindowAction::maximize() {
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXValueResult fullScreen =
        ax.copyAttributeValue(item_->axElement, QStringLiteral("AXFullScreen"));
    if (fullScreen.error == LYAXErrorSuccess && fullScreen.value.typeId() == QMetaType::Bool &&
        fullScreen.value.toBool()) {
        stopped_ = LYWindowError(LYWindowErrorActionFailed, FullScreenText);
        return LYAXErrorFailure;
    }
    // Uses the frame read now, not the record's. Unlike ownMaximize(), a window off every screen
    // goes to the first one.
    const std::optional<qsizetype> screen = LYLargestOverlapScreen(LYAXFrame(item_->axElement), screens_);
    if (!screen || !usableScreen(screens_[*screen])) {
        stopped_ = LYWindowError(LYWindowErrorActionFailed, NoDisplayText);
        return LYAXErrorFailure;
    }
    const QRectF target = screens_[*screen];
    if ((stopped_ = guard()))
        return LYAXErrorFailure;
    // The result is ignored, so a window that rejects this write is still sized and placed.
    ax.setAttributeValue(item_->axElement, QStringLiteral("AXMinimized"), false);
    if ((stopped_ = guard()))
        return LYAXErrorFailure;
    const int sized = ax.setAttributeValue(item_->axElement, QStringLiteral("AXSize"), target.size());
    // The pause blocks the queue's thread, and the guard is asked again after it because the state
    // may have changed meanwhile.
    LYQueueSleep(MaximizePause);
    if ((stopped_ = guard()))
        return LYAXErrorFailure;
    const int placed = ax.setAttributeValue(item_->axElement, QStringLiteral("AXPosition"), target.topLeft());
    // The position is written even when sizing failed, but the sizing error is the one reported.
    return sized != LYAXErrorSuccess ? sized : placed;
}
