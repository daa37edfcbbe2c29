/*
 * Checks one of the program's own windows, plans its target with QLPlan, sets the frame and reads
 * it back. The read-back frame, not the plan, decides both the status text and whether an earlier
 * frame is returned for remembering. Refusals return early with a status and no frame.
 */
#include "quicklayout/QLLocalApply.h"

#include "base/LYAssertMain.h"
#include "base/LYError.h"
#include "catalog/LYIsSwitchableLocalWindow.h"
#include "quicklayout/QLPlan.h"
#include "quicklayout/QuickLayoutAction.h"
#include "ui/QYOwnWindow.h"

#include <QWidget>
#include <algorithm>

namespace {

// A window with equal minimum and maximum size cannot be resized.
bool resizable(const QWidget *window) {
    return window->minimumSize() != window->maximumSize();
}

// Per axis: the planned size within the window's limits, the minimum winning.
QSizeF allowedSize(const QWidget *window, const QSizeF &planned) {
    const QSize minimum = window->minimumSize();
    const QSize maximum = window->maximumSize();
    return QSizeF(std::max(std::min(planned.width(), double(maximum.width())), double(minimum.width())),
                  std::max(std::min(planned.height(), double(maximum.height())), double(minimum.height())));
}

QString sizeLimited(const QRectF &reached, const QRectF &target) {
    return QStringLiteral("已按窗口允许的尺寸调整：%1 × %2（目标 %3 × %4）；窗口有最小尺寸限制。")
        .arg(QString::number(reached.width(), 'f', 0), QString::number(reached.height(), 'f', 0),
             QString::number(target.width(), 'f', 0), QString::number(target.height(), 'f', 0));
}

} // namespace

QLLocalOutcome QLApplyLocalAction(const QString &id, const std::optional<QJsonObject> &region,
                                  const QList<QLScreenRecord> &screens, QWidget *window,
                                  const std::optional<QRectF> &previous, const QString &title) {
    LYAssertMain("Native window geometry is main-thread only");
    if (!LYIsSwitchableLocalWindow(window) || window->isMinimized())
        return {QStringLiteral("当前没有可调整的普通窗口。"), std::nullopt};
    // Handled before the full-screen refusal below, otherwise this action could not leave full
    // screen again.
    if (id == QLatin1String("fullscreen")) {
        if (window->isFullScreen())
            window->showNormal();
        else
            window->showFullScreen();
        return {QStringLiteral("已切换当前窗口的 macOS 全屏状态。"), std::nullopt};
    }
    if (window->isFullScreen())
        return {QStringLiteral("请先退出 macOS 全屏，再调整窗口布局。"), std::nullopt};
    const bool keepSize = QLIsKeepSizeAction(id);
    // Actions that keep the size skip this test, so a window of fixed size can still be moved.
    if (!keepSize && !resizable(window))
        return {QStringLiteral("这个窗口不支持调整大小。"), std::nullopt};

    const QRectF current = QYWindowFrame(window);
    QRectF target;
    LYError error;
    if (!QLPlan(id, screens, region, previous, current, &target, &error))
        return {error.description, std::nullopt};
    // A 600 wide plan for a window with minimum width 800 becomes 800 here. The limits go before
    // the clamp, so the clamp works with the size the window will really have and shifts it back
    // inside the area.
    const QSizeF size = keepSize ? current.size() : allowedSize(window, target.size());
    // The area is that of the screen the target lies on, which may differ from the window's
    // present one. The lookup gives null for an empty list, hence the need for at least one
    // screen.
    QYSetWindowFrame(window, QLClampedInto(target.topLeft(), size, QLScreenForRect(screens, target)->rect));

    const QRectF reached = QYWindowFrame(window);
    QLLocalOutcome outcome;
    // A change within 3 points on every coordinate leaves movedFrom unset.
    if (!QLAgrees(reached, current))
        outcome.movedFrom = current;
    outcome.status =
        QLAgrees(reached, target) ? QStringLiteral("已应用：%1").arg(title) : sizeLimited(reached, target);
    return outcome;
}
