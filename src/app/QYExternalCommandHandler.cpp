/*
 * Takes an outside request from its URL or command value to the matching shell callback. handle
 * applies the checks in order: busy state, the page that needs no confirmation, unknown actions,
 * then the user's consent. Only after that does it activate a layout by name or pass the action to
 * performAction, which itself asks nothing.
 */
#include "app/QYExternalCommandHandler.h"

#include "app/QYRunLog.h"
#include "app/QYShellAlerts.h"
#include "app/QYShellState.h"
#include "base/LYEchoedText.h"

#include <QJsonObject>

namespace {

void call(const std::function<void()> &fn) {
    if (fn)
        fn();
}

} // namespace

void QYExternalCommandHandler::handleURL(const QString &url) {
    if (const std::optional<QYExternalCommand> command = QYExternalCommand::fromURL(url))
        handle(*command);
}

void QYExternalCommandHandler::handle(const QYExternalCommand &command) {
    // Tested first, so even "show" is turned away during an operation, with a log line and no
    // dialog.
    if (state_.busy) {
        log_.log(QStringLiteral("外部命令未执行：已有操作正在进行。"));
        return;
    }
    if (command.action == QLatin1String("show"))
        return call(actions_.showMain);
    // "menu" has no label, so an outside request for it ends here although performAction knows it.
    if (QYExternalCommand::label(command.action).isEmpty())
        return;
    if (!alerts_.confirm(QStringLiteral("执行外部布局请求？"), command.confirmationDetail()))
        return;
    if (command.action == QLatin1String("activate"))
        activate(command.name.value_or(QString()));
    else
        performAction(command.action);
}

void QYExternalCommandHandler::activate(const QString &name) {
    if (name.isEmpty())
        return alerts_.message(QStringLiteral("找不到布局"), QStringLiteral("请提供布局名称。"));
    const QJsonArray none;
    const QJsonArray &profiles = actions_.profiles ? actions_.profiles() : none;
    int match = -1;
    for (int row = 0; row < profiles.size(); ++row) {
        // Names must match exactly, including case.
        if (profiles.at(row).toObject().value(QLatin1String("name")).toString() != name)
            continue;
        // With the name at rows 1 and 3, row 3 finds match already 1 and nothing is activated,
        // rather than picking one.
        if (match >= 0)
            return alerts_.message(QStringLiteral("布局名称不唯一"),
                                   QStringLiteral("请在管理界面为布局设置不同名称。"));
        match = row;
    }
    if (match < 0)
        return alerts_.message(QStringLiteral("找不到布局"), LYEchoedText(name));
    // The row is a position in the array just searched, so the callback has to count in the same
    // order.
    if (actions_.activateProfileAtRow)
        actions_.activateProfileAtRow(match);
}

void QYExternalCommandHandler::performAction(const QString &action) {
    if (action == QLatin1String("restoreAll"))
        call(actions_.restoreAll);
    else if (action == QLatin1String("storeAll"))
        call(actions_.storeAll);
    else if (action == QLatin1String("menu"))
        call(actions_.showMenu);
}
