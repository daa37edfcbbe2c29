/*
 * Applies one layout action to the focused window of a process through the accessibility
 * interface. The window is looked up, its state and frame are read, and after the checks the
 * action either toggles full screen or goes through planning and writing. Each refusal ends the
 * run with a message in the result, and an empty message means success. The frame from before a
 * move is handed back in the result, and earlier frames come in with the request, so no state is
 * kept here between calls.
 */
#include "quicklayout/QLApplyWorker.h"

#include "base/LYError.h"
#include "base/QLNumber.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "quicklayout/LYInteractiveGeometry.h"
#include "quicklayout/QLPlan.h"
#include "quicklayout/QuickLayoutAction.h"

#include <QStringList>

namespace {

// These calls wait for another process, so a limit is set on each element before it is read: this
// one for finding the focused window, the shorter one for the window's own attributes.
constexpr double kApplicationTimeout = 0.25;
constexpr double kWindowTimeout = 0.12;

const QString kSubrole = QStringLiteral("AXSubrole");
const QString kMinimized = QStringLiteral("AXMinimized");
const QString kFullScreen = QStringLiteral("AXFullScreen");

struct WindowState {
    QVariant subrole, minimized, fullScreen;
};

LYAXElement focusedWindow(qint32 pid) {
    if (pid <= 0)
        return {};
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXElement application = ax.applicationElement(pid);
    ax.setMessagingTimeout(application, kApplicationTimeout);
    const LYAXValueResult read = ax.copyAttributeValue(application, QStringLiteral("AXFocusedWindow"));
    // The type is checked as well as the error, so a successful answer that is not an element also
    // counts as no window.
    if (read.error != LYAXErrorSuccess || read.value.typeId() != qMetaTypeId<LYAXElement>())
        return {};
    return read.value.value<LYAXElement>();
}

// One request for the three; a slot that is missing or failed is read alone.
WindowState stateOf(const LYAXElement &window) {
    Accessibility &ax = LYPlatform().accessibility();
    ax.setMessagingTimeout(window, kWindowTimeout);
    const QStringList names{kSubrole, kMinimized, kFullScreen};
    const LYAXValuesResult together = ax.copyMultipleAttributeValues(window, names, false);
    QVariantList values;
    // Each pass appends exactly one value, so the three indices below exist and follow the order
    // of names. If only the second slot holds an error, only AXMinimized is asked again; if the
    // whole request failed, all three are. An attribute that fails both ways becomes an invalid
    // QVariant.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool answered = together.error == LYAXErrorSuccess && i < together.values.size() &&
                              together.values[i].typeId() != qMetaTypeId<LYAXErrorValue>();
        if (answered) {
            values << together.values[i];
        } else {
            const LYAXValueResult alone = ax.copyAttributeValue(window, names[i]);
            values << (alone.error == LYAXErrorSuccess ? alone.value : QVariant());
        }
    }
    return WindowState{values[0], values[1], values[2]};
}

QString toggleFullScreen(const LYAXElement &window, bool fullScreen) {
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXBoolResult settable = ax.isAttributeSettable(window, kFullScreen);
    // A failed query counts as not settable. What is written is the opposite of the state read
    // before, so one action both enters and leaves full screen.
    if (settable.error != LYAXErrorSuccess || !settable.value ||
        ax.setAttributeValue(window, kFullScreen, !fullScreen) != LYAXErrorSuccess)
        return QStringLiteral("该窗口不支持切换 macOS 全屏。");
    return {};
}

std::optional<QRectF> rememberedFrame(const QLApplyRequest &request, const LYAXElement &window) {
    for (const auto &[element, rect] : request.previous)
        if (element == window)
            return rect;
    return std::nullopt;
}

// Plans and writes; the frame the window has afterwards goes to *result.
QString move(const QLApplyRequest &request, const LYAXElement &window, const QRectF &frame,
             QLApplyResult *result) {
    QRectF target;
    LYError error;
    // A planning error stops the action: nothing is written.
    if (!QLPlan(request.id, request.screens, request.region, rememberedFrame(request, window), frame, &target,
                &error))
        return error.description;
    std::optional<QString> failure =
        QLWriteInteractiveFrame(window, !QLIsKeepSizeAction(request.id), request.screens, frame, target);
    // A successful write is taken to have reached the target without reading back; only a failure
    // makes the frame be read again. Say 800 × 600 should become 1200 × 900 and the write fails at
    // 1000 × 900: the result has moved set, the old frame in before, and the message. At 1200 ×
    // 900 the message is dropped, and at 800 × 600 moved is not set.
    QRectF reached = target;
    if (failure) {
        // The application may have got there after all.
        reached = LYReadInteractiveWindowFrame(window);
        if (QLAgrees(reached, target))
            failure.reset();
    }
    // A partial move is remembered too, and reported.
    if (!QLAgrees(reached, frame)) {
        result->moved = true;
        result->before = frame;
    }
    return failure.value_or(QString());
}

} // namespace

std::optional<QString> QLWriteInteractiveFrame(const LYAXElement &window, bool resize,
                                               const QList<QLScreenRecord> &screens, const QRectF &current,
                                               const QRectF &target) {
    Accessibility &ax = LYPlatform().accessibility();
    const QLScreenRecord *source = QLScreenForRect(screens, current);
    const QLScreenRecord *destination = QLScreenForRect(screens, target);
    // Without resizing only the target's origin counts: a window of 800 × 600 sent to a 900 × 700
    // target at (500, 200) is written as 800 × 600 there.
    const QSizeF size = resize ? target.size() : current.size();
    const auto settable = [&](const QString &attribute) {
        const LYAXBoolResult answer = ax.isAttributeSettable(window, attribute);
        return answer.error == LYAXErrorSuccess && answer.value;
    };
    // AXSize has to be settable only when the size is to change, so a window of fixed size can
    // still be moved.
    if (!settable(QStringLiteral("AXPosition")) || (resize && !settable(QStringLiteral("AXSize"))))
        return QStringLiteral("这个窗口不支持所需的位置或尺寸调整。");
    QString message;
    const LYAXNumberResult pid = ax.pid(window);
    if (!LYApplyInteractiveGeometry(window, pid.error == LYAXErrorSuccess ? qint32(pid.value) : 0, &message,
                                    current, QRectF(target.topLeft(), size), source ? source->rect : QRectF(),
                                    destination ? destination->rect : QRectF()))
        return message.isEmpty() ? QStringLiteral("应用未接受目标位置与大小。") : message;
    return std::nullopt;
}

QLApplyResult QLApplyToFocusedWindow(const QLApplyRequest &request) {
    QLApplyResult result;
    const LYAXElement window = focusedWindow(request.pid);
    // Stored before the checks, so that a refusal also tells which window was found.
    result.window = window;
    // A null expected window accepts whichever has the focus. Otherwise a lost or different focus
    // ends the action before anything is read from or written to the window.
    if (!request.expectedWindow.isNull() && (window.isNull() || !(window == request.expectedWindow))) {
        result.error = QStringLiteral("活动窗口已改变，已取消排队中的布局操作。");
        return result;
    }
    const WindowState state = window.isNull() ? WindowState{} : stateOf(window);
    if (window.isNull() || state.subrole.toString() != QLatin1String("AXStandardWindow") ||
        QLTrue(state.minimized)) {
        result.error = QStringLiteral("没有可调整的普通窗口，或窗口已最小化。");
        return result;
    }
    const QRectF frame = LYReadInteractiveWindowFrame(window);
    if (!QLValidRect(QLRect(frame))) {
        result.error = QStringLiteral("无法读取窗口的位置和大小。");
        return result;
    }
    const bool fullScreen = QLTrue(state.fullScreen);
    // Handled before the refusal below, which would otherwise keep a full-screen window from being
    // taken out of that state.
    if (request.id == QLatin1String("fullscreen")) {
        result.error = toggleFullScreen(window, fullScreen);
        return result;
    }
    if (fullScreen) {
        result.error = QStringLiteral("请先退出 macOS 全屏，再调整窗口布局。");
        return result;
    }
    result.error = move(request, window, frame, &result);
    return result;
}
