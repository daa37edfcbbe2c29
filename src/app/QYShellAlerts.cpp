/*
 * Shows each alert through run(), which closes the overlays, activates the application and blocks
 * until a button is chosen. The permission check builds on the same path.
 */
#include "app/QYShellAlerts.h"

#include "platform/Accessibility.h"
#include "platform/Alerts.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

int QYShellAlerts::run(const QString &title, const QString &detail, const QStringList &buttons) {
    if (cancelSwitchingOverlays_)
        cancelSwitchingOverlays_();
    Workspace &workspace = LYPlatform().workspace();
    workspace.activate(workspace.processIdentifier(), LYActivateIgnoringOtherApps);
    return LYPlatform().alerts().runModal(LYAlert{title, detail, buttons});
}

void QYShellAlerts::message(const QString &title, const QString &detail) {
    run(title, detail, {QStringLiteral("好")});
}

bool QYShellAlerts::confirm(const QString &title, const QString &detail) {
    // The answer is an index into the button list, so the continue button must stay first.
    return run(title, detail, {QStringLiteral("继续"), QStringLiteral("取消")}) == 0;
}

void QYShellAlerts::permission() {
    message(QStringLiteral("开启辅助功能权限"),
            QStringLiteral(
                "在“系统设置 → "
                "隐私与安全”中，为“岚页”开启窗口控制权限。入口名称可能为“辅助功能”或“设备控制和数据访问”。\n"
                "若列表里没有它，请点“＋”选择本应用。授权后返回即可。\n"
                "首次验证只需保存窗口；恢复操作会移动窗口。"));
    // Runs only after the explanation is dismissed, as message() blocks until then.
    LYPlatform().workspace().openURL(
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
}

bool QYShellAlerts::ensurePermission() {
    if (LYPlatform().accessibility().isProcessTrusted(false))
        return true;
    // Still answers false afterwards, so the caller has to ask again once permission is granted.
    permission();
    return false;
}
