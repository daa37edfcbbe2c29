/*
 * Turns accessibility elements of running applications into LiveWindowRecord values. Both routes
 * end in QYCaptureWindow, which does the filtering: liveWindows walks the candidate applications
 * and counts the rejects, while focusedWindow finds the front process, then its focused window,
 * and tries again while focus is moving. Attribute reads go through QYAX, which turns a failure
 * into an empty optional, so callers decide by presence alone. A window gets its messaging
 * time-out before QYCaptureWindow reads it. The exclusion list, filled once by the constructor, is
 * the only state.
 */
#include "layouts/QYWindowCapture.h"

#include "base/Dispatch.h"
#include "base/LYJsonFile.h"
#include "base/QLNumber.h"
#include "layouts/QYDisplayConfiguration.h"
#include "layouts/QYLayoutsDocument.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <cmath>

namespace {

constexpr double systemWideTimeout = 0.5;
constexpr double focusRetryWait = 0.12;
// The first attempt starts at once, so four attempts have three waits between them.
constexpr int focusAttempts = 4;

Accessibility &ax() {
    return LYPlatform().accessibility();
}

// The type must match exactly, because QVariant::value gives a default-constructed element for a
// value it cannot convert. A null element also counts as missing, so callers get either a usable
// element or nothing.
std::optional<LYAXElement> elementValue(const std::optional<QVariant> &value) {
    if (!value || value->metaType() != QMetaType::fromType<LYAXElement>())
        return std::nullopt;
    const LYAXElement element = value->value<LYAXElement>();
    return element.isNull() ? std::nullopt : std::optional(element);
}

// An empty subrole passes. QYAXString also answers with empty text after a failed read, so a
// window that does not tell its subrole is accepted, while one that names another subrole is
// refused.
bool isStandardWindow(const QString &role, const QString &subrole) {
    return role == QLatin1String("AXWindow") &&
           (subrole.isEmpty() || subrole == QLatin1String("AXStandardWindow"));
}

// The frame when position and size read as a point and a size that make sense.
std::optional<QRectF> readableFrame(const LYAXElement &window) {
    const std::optional<QVariant> position = QYAX(window, "AXPosition");
    const std::optional<QVariant> size = QYAX(window, "AXSize");
    // The types are checked before converting, since toPointF gives (0, 0) for a value that is not
    // a point, and that would pass for a real origin.
    if (!position || !size || position->typeId() != QMetaType::QPointF || size->typeId() != QMetaType::QSizeF)
        return std::nullopt;
    const QPointF origin = position->toPointF();
    const QSizeF extent = size->toSizeF();
    // Finiteness needs its own test because NaN <= 0 is false and would slip past the size checks.
    // Negative origins are allowed; a display left of or above the main one has them.
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || !std::isfinite(extent.width()) ||
        !std::isfinite(extent.height()) || extent.width() <= 0 || extent.height() <= 0)
        return std::nullopt;
    return QRectF(origin, extent);
}

// The display holding the largest part of frame; the first display wins ties
// and takes a window that meets none.
QString displayHolding(const QRectF &frame, const QJsonArray &displays) {
    // Starting at -1 lets an overlap of 0 win for the first display. Example: a window of 1000 by
    // 500 with 600 of its width on the first display scores 300000 there and 200000 on the second,
    // so the first is chosen. With no displays the id stays empty.
    double bestArea = -1;
    QString best;
    for (const QJsonValue &value : displays) {
        const QJsonObject display = value.toObject();
        const QRectF bounds(display.value("x").toDouble(), display.value("y").toDouble(),
                            display.value("width").toDouble(), display.value("height").toDouble());
        const QRectF overlap = bounds.intersected(frame);
        const double area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = display.value("id").toString();
        }
    }
    return best;
}

// Entries that are not elements are dropped, and a failed list read gives an empty list. The
// focused window only reorders the list and is never added to it.
QList<LYAXElement> windowsFrontFirst(const LYAXElement &application) {
    QList<LYAXElement> windows;
    const std::optional<QVariant> list = QYAX(application, "AXWindows");
    if (list && list->typeId() == QMetaType::QVariantList)
        for (const QVariant &entry : list->toList())
            if (const std::optional<LYAXElement> window = elementValue(entry))
                windows.append(*window);
    if (const std::optional<LYAXElement> focused = elementValue(QYAX(application, "AXFocusedWindow"))) {
        const qsizetype index = windows.indexOf(*focused);
        // Index -1 means the focused window is not in the list and 0 that it already leads;
        // neither needs a move. With C focused, A, B, C becomes C, A, B.
        if (index > 0)
            windows.move(index, 0);
    }
    return windows;
}

} // namespace

std::optional<QVariant> QYAX(const LYAXElement &element, const QString &attribute) {
    LYAXValueResult result = ax().copyAttributeValue(element, attribute);
    if (result.error != LYAXErrorSuccess || !result.value.isValid())
        return std::nullopt;
    // A member of a local object is not moved implicitly on return, hence the explicit move.
    return std::move(result.value);
}

QString QYAXString(const LYAXElement &element, const QString &attribute) {
    const std::optional<QVariant> value = QYAX(element, attribute);
    if (!value)
        return QString();
    if (value->typeId() == QMetaType::QUrl)
        return value->toUrl().toString();
    if (value->typeId() == QMetaType::QString)
        return value->toString();
    return QString();
}

// Each test returns before the next attributes are read, so a rejected window costs few calls to
// its application. The remaining text attributes are optional: a failed read leaves them empty and
// the window is still captured.
std::optional<LiveWindowRecord> QYCaptureWindow(const LYAXElement &window,
                                                const LYRunningApplication &application,
                                                const QJsonArray &displays) {
    const QString role = QYAXString(window, "AXRole");
    const QString subrole = QYAXString(window, "AXSubrole");
    if (!isStandardWindow(role, subrole))
        return std::nullopt;
    const std::optional<QVariant> fullScreen = QYAX(window, "AXFullScreen");
    // A window that does not offer this attribute counts as not full screen.
    if (fullScreen && QLTrue(*fullScreen))
        return std::nullopt;
    const std::optional<QRectF> frame = readableFrame(window);
    if (!frame)
        return std::nullopt;

    LiveWindowRecord record;
    // The id is made anew for each capture, so it cannot tell whether two records show the same
    // window.
    record.id = LYNewUUIDString();
    record.bundleID = application.bundleIdentifier;
    // The fallback is never empty for the callers here, because liveWindows and
    // focusedWindowForPID both turn away applications without a bundle id.
    record.appName =
        application.localizedName.isEmpty() ? application.bundleIdentifier : application.localizedName;
    record.pid = application.pid;
    record.title = QYAXString(window, "AXTitle");
    record.document = QYAXString(window, "AXDocument");
    record.role = role;
    record.subrole = subrole;
    record.identifier = QYAXString(window, "AXIdentifier");
    record.x = frame->x();
    record.y = frame->y();
    record.width = frame->width();
    record.height = frame->height();
    record.displayID = displayHolding(*frame, displays);
    record.element = window;
    return record;
}

QYWindowCapture::QYWindowCapture(const QJsonObject &settings) {
    // A list that is not a list excludes nothing.
    for (const QJsonValue &value : settings.value("excludedApplications").toArray())
        if (value.isString())
            excluded_ << value.toString();
}

// The match is exact and case-sensitive.
bool QYWindowCapture::isExcluded(const QString &bundleID) const {
    return excluded_.contains(bundleID);
}

// Without window access the result is empty with skipped at 0, just as when there are no windows.
// Callers that must tell the two apart check windowAccessGranted themselves.
QYCapturedWindows QYWindowCapture::liveWindows(qint32 pid) const {
    QYCapturedWindows captured;
    if (!windowAccessGranted())
        return captured;
    Workspace &workspace = LYPlatform().workspace();
    QList<LYRunningApplication> candidates;
    // A pid asked for by number is taken whatever its activation policy; the Regular filter
    // applies only to the full enumeration.
    if (pid >= 1) {
        if (const std::optional<LYRunningApplication> app = workspace.runningApplication(pid))
            candidates << *app;
    } else {
        for (const LYRunningApplication &app : workspace.runningApplications())
            if (app.activationPolicy == LYActivationPolicy::Regular)
                candidates << app;
    }
    const qint32 ownPID = workspace.processIdentifier();
    // The displays are read once, so the records of one enumeration are all placed against the
    // same configuration.
    const QJsonArray displays = QYDisplayConfiguration::currentDisplays();
    for (const LYRunningApplication &app : candidates) {
        // An application can end between the listing and this test. Applications turned away here
        // do not add to skipped, which counts windows.
        if (app.pid == ownPID || app.terminated || app.bundleIdentifier.isEmpty() ||
            isExcluded(app.bundleIdentifier))
            continue;
        const LYAXElement element = ax().applicationElement(app.pid);
        ax().setMessagingTimeout(element, applicationTimeout);
        for (const LYAXElement &window : windowsFrontFirst(element)) {
            ax().setMessagingTimeout(window, windowTimeout);
            if (std::optional<LiveWindowRecord> record = QYCaptureWindow(window, app, displays))
                captured.windows << std::move(*record);
            else
                ++captured.skipped;
        }
    }
    return captured;
}

// Code 82 marks states that may pass, such as a missing or changing focus, and code 83 those that
// a retry will not change. focusedWindow relies on this split to decide whether to go on.
std::optional<LiveWindowRecord> QYWindowCapture::focusedWindowForPID(qint32 pid, LYError *error) const {
    const std::optional<LYRunningApplication> app = LYPlatform().workspace().runningApplication(pid);
    if (!app || app->terminated || app->bundleIdentifier.isEmpty()) {
        QYFail(error, 82, "目标应用暂不可用，请重新选取窗口。");
        return std::nullopt;
    }
    if (isExcluded(app->bundleIdentifier)) {
        QYFail(error, 83, "此应用已被排除，未保存任何窗口。");
        return std::nullopt;
    }
    const LYAXElement element = ax().applicationElement(pid);
    ax().setMessagingTimeout(element, applicationTimeout);
    std::optional<LYAXElement> window = elementValue(QYAX(element, "AXFocusedWindow"));
    if (!window) {
        // Focus inside a window names the window through its element.
        if (const std::optional<LYAXElement> focused = elementValue(QYAX(element, "AXFocusedUIElement")))
            window = QYAXString(*focused, "AXRole") == QLatin1String("AXWindow")
                         ? focused
                         : elementValue(QYAX(*focused, "AXWindow"));
    }
    if (!window) {
        QYFail(error, 82, "目标应用尚未提供活动窗口，请点击目标窗口后重试。");
        return std::nullopt;
    }
    ax().setMessagingTimeout(*window, windowTimeout);
    const LYAXNumberResult owner = ax().pid(*window);
    // Focus can move while these calls run, so the window must prove that it belongs to the
    // requested process before its title and frame are read.
    if (owner.error != LYAXErrorSuccess || owner.value != pid) {
        QYFail(error, 82, "窗口焦点正在切换，未读取其他应用的窗口。");
        return std::nullopt;
    }
    std::optional<LiveWindowRecord> record =
        QYCaptureWindow(*window, *app, QYDisplayConfiguration::currentDisplays());
    // Whatever the reason QYCaptureWindow refused, it becomes code 83 and ends the retries.
    if (!record)
        QYFail(error, 83, "活动窗口无法保存：全屏窗口、对话框及无法读取位置大小的窗口不支持此操作。");
    return record;
}

// One try at the front window. The workspace's front application comes first, and the system-wide
// accessibility element is asked only when that gives 0.
std::optional<LiveWindowRecord> QYWindowCapture::focusedWindowAttempt(LYError *error) const {
    qint32 pid = frontmostApplicationPID();
    if (pid == 0)
        pid = systemFocusedApplicationPID();
    if (pid == 0) {
        QYFail(error, 80, "暂未读取到前台应用，请保持目标窗口在前台后重试。");
        return std::nullopt;
    }
    if (pid == LYPlatform().workspace().processIdentifier()) {
        QYFail(error, 81, "当前活动窗口是岚页，请在选取期间切换到要保存的应用窗口。");
        return std::nullopt;
    }
    std::optional<LiveWindowRecord> record = focusedWindowForPID(pid, error);
    if (!record)
        return std::nullopt;
    // The front application is read again because the user can switch while the attributes are
    // being read; a record from the earlier application is then dropped. A 0 is accepted here,
    // since the pid may have come from the system-wide element while the workspace named no front
    // application.
    const qint32 front = frontmostApplicationPID();
    if (front != 0 && front != pid) {
        QYFail(error, 82, "前台应用正在切换，请保持目标窗口在前台后重试。");
        return std::nullopt;
    }
    return record;
}

std::optional<LiveWindowRecord> QYWindowCapture::focusedWindow(LYError *error) const {
    if (!windowAccessGranted()) {
        QYFail(error, 10, "请先授权岚页的窗口控制权限。");
        return std::nullopt;
    }
    // Attempts write to a local error, so the code can be tested below even when the caller passed
    // no error, and the caller sees only the final outcome.
    LYError attemptError;
    for (int attempt = 0; attempt < focusAttempts; ++attempt) {
        if (attempt > 0)
            waitForFocusRetry();
        if (std::optional<LiveWindowRecord> record = focusedWindowAttempt(&attemptError)) {
            // Success clears whatever the caller's error held before.
            if (error)
                *error = LYError{};
            return record;
        }
        // An excluded application or an uncapturable window stays so.
        if (attemptError.code == 83)
            break;
    }
    if (error)
        *error = attemptError;
    return std::nullopt;
}

bool QYWindowCapture::windowAccessGranted() {
    return ax().isProcessTrusted(false);
}

qint32 QYWindowCapture::frontmostApplicationPID() {
    qint32 pid = 0;
    // The lambda may write pid by reference because the synchronous call returns only after it has
    // run.
    LYMainSync([&] {
        const std::optional<LYRunningApplication> front = LYPlatform().workspace().frontmostApplication();
        if (front && !front->terminated)
            pid = front->pid;
    });
    return pid;
}

// A failure at either step gives 0, which focusedWindowAttempt reads as no application.
qint32 QYWindowCapture::systemFocusedApplicationPID() {
    const LYAXElement systemWide = ax().systemWideElement();
    ax().setMessagingTimeout(systemWide, systemWideTimeout);
    const std::optional<LYAXElement> focused = elementValue(QYAX(systemWide, "AXFocusedApplication"));
    if (!focused)
        return 0;
    const LYAXNumberResult pid = ax().pid(*focused);
    return pid.error == LYAXErrorSuccess ? qint32(pid.value) : 0;
}

void QYWindowCapture::waitForFocusRetry() {
    LYQueueSleep(focusRetryWait);
}
