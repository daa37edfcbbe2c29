/*
 * Builds the sidebar's permission indicator in two steps: read() gathers the trust state and
 * whether the legacy product runs, and make() turns those two flags into texts and symbols without
 * asking the system anything.
 */
#include "app/QYPermissionStatus.h"

#include "platform/Accessibility.h"
#include "platform/Workspace.h"

#include <algorithm>

bool QYLegacyProductRunning(Workspace &workspace) {
    const QList<LYRunningApplication> running = workspace.runningApplications();
    return std::any_of(running.begin(), running.end(), [](const LYRunningApplication &app) {
        return app.bundleIdentifier == QYLegacyBundleIdentifier;
    });
}

QYPermissionStatus QYPermissionStatus::read(Accessibility &accessibility, Workspace &workspace) {
    return make(accessibility.isProcessTrusted(false), QYLegacyProductRunning(workspace));
}

QYPermissionStatus QYPermissionStatus::make(bool trusted, bool legacyRunning) {
    QYPermissionStatus status;
    // Missing permission outranks the legacy product, so with both the text asks for
    // authorization.
    if (!trusted)
        status.text = QStringLiteral("需要授权窗口控制");
    else if (legacyRunning)
        status.text = QStringLiteral("原栖影运行，自动恢复暂停");
    else
        status.text = QStringLiteral("窗口控制已授权");
    status.textWarning = !trusted || legacyRunning;
    // The symbol follows trust alone: make(true, true) gives the granted shield beside a warning
    // text.
    status.symbol =
        trusted ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("exclamationmark.shield");
    status.symbolDescription = trusted ? QStringLiteral("已授权") : QStringLiteral("未授权");
    status.symbolGranted = trusted;
    return status;
}
