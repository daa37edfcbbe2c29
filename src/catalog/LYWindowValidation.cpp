/*
 * Checks a stored window record against the live system, stopping at the first failed test. The
 * process id picks the branch: the program's own windows are checked through their widget, others
 * through the running application and then the element's owner. The record is only read, so the
 * answer holds just for the moment of the call.
 */
#include "catalog/LYWindowValidation.h"

#include "catalog/LYIsSwitchableLocalWindow.h"
#include "catalog/LYWindowError.h"
#include "catalog/LYWindowScan.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/QYOwnWindow.h"

#include <QWidget>
#include <cmath>

namespace {

constexpr double LaunchTolerance = 0.01;

std::optional<LYError> validateOwnWindow(const LYWindowItem &item) {
    QWidget *window = item.localWindow.data();
    // The null test must stay first, since the later tests use the pointer.
    const bool valid =
        window && LYIsSwitchableLocalWindow(window) && QYRegisteredWindows().contains(window) &&
        (window->isVisible() || window->isMinimized()) && QYOwnWindowNumber(window) == item.axWindowID;
    if (valid)
        return std::nullopt;
    return LYWindowError(LYWindowErrorClosed, QStringLiteral("目标窗口已关闭，请刷新窗口列表。"));
}

} // namespace

std::optional<LYError> LYValidateWindowItem(const LYWindowItem &item) {
    Workspace &workspace = LYPlatform().workspace();
    if (item.pid == workspace.processIdentifier())
        return validateOwnWindow(item);
    if (item.pid <= 0 || item.bundleID.isEmpty() || LYIsSkippedBundleIdentifier(item.bundleID) ||
        item.axElement.isNull())
        return LYWindowError(LYWindowErrorInvalidReference,
                             QStringLiteral("窗口引用无效，或该窗口受到系统保护。"));
    const std::optional<LYRunningApplication> app = workspace.runningApplication(item.pid);
    // Process ids can be reused, hence the launch time: recorded 100.000 against 100.005 passes,
    // 100.020 is a relaunch. A recorded time of 0 skips this test; a missing current date counts
    // as 0.
    const bool relaunched = app && item.launchTime > 0 &&
                            std::abs(app->launchDate.value_or(0) - item.launchTime) > LaunchTolerance;
    if (!app || app->terminated || app->bundleIdentifier != item.bundleID || relaunched)
        return LYWindowError(LYWindowErrorClosed, QStringLiteral("目标应用或窗口已关闭，请刷新窗口列表。"));
    const LYAXNumberResult owner = LYPlatform().accessibility().pid(item.axElement);
    // A failed query gives the same error as a different owner.
    if (owner.error != LYAXErrorSuccess || owner.value != item.pid)
        return LYWindowError(LYWindowErrorOwnerChanged,
                             QStringLiteral("窗口所属应用已变化，请刷新窗口列表。"));
    return std::nullopt;
}
