/*
 * Reads a window's frame and applies a new one through the platform's accessibility and
 * window-server services. Reading falls through three sources, from the window server's list to
 * single attributes. Applying checks the frames, switches the application's enhanced user
 * interface off if it was on, hands the work to IGApplyBetween with callbacks bound to the window,
 * and then switches it on again. Those callbacks read through the same three sources, so the
 * result is verified by the public reader.
 */
#include "quicklayout/LYInteractiveGeometry.h"

#include "base/Dispatch.h"
#include "base/QLNumber.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "quicklayout/IGApplyBetween.h"
#include "quicklayout/QLGeometry.h"

#include <QPointF>
#include <QSizeF>
#include <QVariantMap>

namespace {

const QString kPosition = QStringLiteral("AXPosition");
const QString kSize = QStringLiteral("AXSize");
const QString kEnhancedUserInterface = QStringLiteral("AXEnhancedUserInterface");
// Word takes several rounds to settle on a size.
const QString kSlowApplication = QStringLiteral("com.microsoft.Word");
constexpr double kApplicationTimeout = 0.12;

// The bounds of the window-server row of this window and owner.
std::optional<QRectF> serverFrame(const LYAXElement &window) {
    Accessibility &ax = LYPlatform().accessibility();
    if (!ax.windowNumberAvailable())
        return std::nullopt;
    const LYAXNumberResult pid = ax.pid(window);
    const LYAXNumberResult number = ax.windowNumber(window);
    // The number is narrowed to 32 bits for the query below; a larger one would be cut and could
    // name a different window.
    if (pid.error != LYAXErrorSuccess || number.error != LYAXErrorSuccess || number.value <= 0 ||
        number.value > 0xFFFFFFFFLL)
        return std::nullopt;
    for (const QVariant &row : LYPlatform().windowServer().copyWindowInfo({quint32(number.value)})) {
        const QVariantMap info = row.toMap();
        const QVariant rowNumber = info.value(LYWindowNumberKey);
        const QVariant owner = info.value(LYWindowOwnerPIDKey);
        // Number and owner must both match, so a row of another window or process never lends its
        // frame.
        if (!QLNumber(rowNumber) || !QLNumber(owner) || rowNumber.toDouble() != double(number.value) ||
            owner.toDouble() != double(pid.value))
            continue;
        const QVariantMap bounds = info.value(LYWindowBoundsKey).toMap();
        // A missing bound reads as 0, which leaves it to the check below to judge the frame; a
        // rejected row lets the search go on.
        const QRectF frame(bounds.value(LYWindowBoundsXKey).toDouble(),
                           bounds.value(LYWindowBoundsYKey).toDouble(),
                           bounds.value(LYWindowBoundsWidthKey).toDouble(),
                           bounds.value(LYWindowBoundsHeightKey).toDouble());
        if (QLUsableFrame(frame))
            return frame;
    }
    return std::nullopt;
}

std::optional<QRectF> accessibilityFrame(const LYAXElement &window) {
    // Both attributes are asked for in one call, so a moving window is less likely to give a
    // position and a size from different moments.
    const LYAXValuesResult read =
        LYPlatform().accessibility().copyMultipleAttributeValues(window, {kPosition, kSize}, false);
    if (read.error != LYAXErrorSuccess || read.values.size() != 2)
        return std::nullopt;
    const QVariant &position = read.values[0];
    const QVariant &size = read.values[1];
    // The types are checked first because converting an unrelated value would quietly give zeros
    // instead of failing.
    if (position.typeId() != QMetaType::QPointF || size.typeId() != QMetaType::QSizeF)
        return std::nullopt;
    const QRectF frame(position.toPointF(), size.toSizeF());
    if (!QLUsableFrame(frame))
        return std::nullopt;
    return frame;
}

// What can be had one attribute at a time, unchecked.
QRectF attributeFrame(const LYAXElement &window) {
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXValueResult position = ax.copyAttributeValue(window, kPosition);
    const LYAXValueResult size = ax.copyAttributeValue(window, kSize);
    // Whatever cannot be read stays 0: a position of (100, 50) with an unreadable size gives an
    // empty rect at (100, 50).
    QRectF frame;
    if (position.error == LYAXErrorSuccess && position.value.typeId() == QMetaType::QPointF)
        frame.moveTopLeft(position.value.toPointF());
    if (size.error == LYAXErrorSuccess && size.value.typeId() == QMetaType::QSizeF)
        frame.setSize(size.value.toSizeF());
    return frame;
}

IGCallbacks productionCallbacks(const LYAXElement &window, bool slow) {
    // The lambdas keep a reference to this service and their own copy of the window element, so
    // the service must outlive the callbacks. Both setters pass the raw error code on, and
    // IGApplyBetween sorts refusals from time-outs.
    Accessibility &ax = LYPlatform().accessibility();
    return IGCallbacks{
        .read = [window] { return LYReadInteractiveWindowFrame(window); },
        .setPosition = [&ax,
                        window](double x,
                                double y) { return ax.setAttributeValue(window, kPosition, QPointF(x, y)); },
        .setSize =
            [&ax, window](double width, double height) {
                return ax.setAttributeValue(window, kSize, QSizeF(width, height));
            },
        .now = [] { return LYUptime(); },
        .sleep = [](double seconds) { LYQueueSleep(seconds); },
        .slow = slow,
    };
}

bool slowApplication(qint32 pid) {
    const std::optional<LYRunningApplication> app = LYPlatform().workspace().runningApplication(pid);
    // A process that is not found counts as not slow and gets the short deadline.
    return app && app->bundleIdentifier == kSlowApplication;
}

} // namespace

QRectF LYReadInteractiveWindowFrame(const LYAXElement &window) {
    if (window.isNull())
        return QRectF();
    if (const std::optional<QRectF> frame = serverFrame(window))
        return *frame;
    if (const std::optional<QRectF> frame = accessibilityFrame(window))
        return *frame;
    // This last source cannot report failure, so a caller must check the frame before relying on
    // it.
    return attributeFrame(window);
}

bool LYApplyInteractiveGeometry(const LYAXElement &window, qint32 pid, QString *message,
                                const QRectF &current, const QRectF &target, const QRectF &source,
                                const QRectF &destination) {
    // message is written without a null check, so callers must pass a valid pointer; on success it
    // is left untouched. source is checked here because IGApplyBetween does not check it.
    if (window.isNull() || !QLUsableFrame(current) || !QLUsableFrame(target) || !QLUsableFrame(source) ||
        !QLUsableFrame(destination)) {
        *message = QStringLiteral("窗口位置或尺寸无效。");
        return false;
    }
    // Returning here keeps a window that is already in place from having its application's
    // settings touched.
    if (QLAgrees(current, target))
        return true;

    // Enhanced user interface (turned on by assistive apps) animates every
    // frame change, so the reads would see the window half way.
    Accessibility &ax = LYPlatform().accessibility();
    LYAXElement application;
    bool enhancedSwitchedOff = false;
    // Without a valid pid the application element stays unset, the enhanced user interface is left
    // alone and the window counts as not slow.
    if (pid >= 1) {
        application = ax.applicationElement(pid);
        // Set before the first request, so that an application that does not answer holds up this
        // element's calls only briefly.
        ax.setMessagingTimeout(application, kApplicationTimeout);
        const LYAXValueResult enhanced = ax.copyAttributeValue(application, kEnhancedUserInterface);
        // The flag is set only when the attribute was on and switching it off succeeded, so an
        // application that had it off does not get it switched on afterwards.
        if (enhanced.error == LYAXErrorSuccess && QLTrue(enhanced.value))
            enhancedSwitchedOff =
                ax.setAttributeValue(application, kEnhancedUserInterface, false) == LYAXErrorSuccess;
    }
    const bool applied = IGApplyBetween(nullptr, current, target, source, destination,
                                        productionCallbacks(window, pid >= 1 && slowApplication(pid)));
    // Done before the result is looked at, so a failed attempt restores the setting too.
    if (enhancedSwitchedOff)
        ax.setAttributeValue(application, kEnhancedUserInterface, true);
    // One text covers every failure, because IGApplyBetween returns the same false for a refused
    // write and for a frame that never agreed.
    if (!applied)
        *message = QStringLiteral("窗口已尝试调整，但应用的最小尺寸、边界限制或响应延迟使结果未能及时确认。");
    return applied;
}
