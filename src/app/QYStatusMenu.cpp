/*
 * Produces the status menu in two steps. items() turns a snapshot of the state and the command
 * callbacks into a plain list, and fill() builds the QMenu's actions from it. Entries do not
 * follow later changes of state, so the list has to be built again for each opening.
 */
#include "app/QYStatusMenu.h"

#include <QAction>
#include <QMenu>

QList<QYStatusMenuItem> QYStatusMenu::items(const QYStatusMenuState &state, const QYMenuCommands &commands) {
    // Switching windows needs a usable session and no running save or restore; the layout entries
    // further down depend on busy alone.
    const bool windowsUsable = state.sessionActive && !state.busy;
    QList<QYStatusMenuItem> list;
    list.append({QStringLiteral("进入岚页设置…"), true, {}, {}, commands.showSwitcher});
    // A default item stands for a separator between groups.
    list.append(QYStatusMenuItem{});
    // The third value is the check mark: false shows an unchecked entry, while {} makes a plain
    // entry that cannot be checked.
    list.append(
        {QStringLiteral("启用应用切换"), true, state.appSwitcherEnabled, {}, commands.toggleAppSwitcher});
    list.append({QStringLiteral("预览应用条"), true, {}, {}, commands.previewSwitcher});
    list.append(QYStatusMenuItem{});
    list.append({QStringLiteral("启用窗口切换"),
                 true,
                 state.windowSwitcherEnabled,
                 {},
                 commands.toggleWindowSwitcher});
    list.append({QStringLiteral("切换所有应用的窗口"), windowsUsable, {}, {}, commands.showAllWindows});
    list.append(
        {QStringLiteral("切换当前应用的窗口"), windowsUsable, {}, {}, commands.showApplicationWindows});
    list.append(QYStatusMenuItem{});
    list.append(
        {QStringLiteral("启用 Dock 预览"), true, state.dockPreviewEnabled, {}, commands.toggleDockPreview});
    list.append(QYStatusMenuItem{});
    // The two lists are paired by index, so a title and its action name must be added or moved
    // together.
    const QStringList layoutTitles{QStringLiteral("恢复所有应用窗口"),
                                   QStringLiteral("保存所有应用窗口到布局")};
    const QStringList layoutActions{QStringLiteral("restoreAll"), QStringLiteral("storeAll")};
    for (qsizetype i = 0; i < layoutTitles.size(); ++i) {
        const QString action = layoutActions[i];
        const auto perform = commands.menuAction;
        // Captures copies of the callback and the name, since the item outlives this loop and may
        // be used after commands is gone. The name is also stored as the item's represented
        // object.
        list.append({layoutTitles[i], !state.busy, {}, action, [perform, action] {
                         if (perform)
                             perform(action);
                     }});
    }
    list.append(QYStatusMenuItem{});
    list.append({QStringLiteral("启用专注遮罩"), true, state.focusEnabled, {}, commands.toggleFocus});
    list.append(QYStatusMenuItem{});
    list.append({QStringLiteral("检查更新…"), state.canCheckForUpdates, {}, {}, commands.checkForUpdates});
    list.append({QStringLiteral("关于岚页"), true, {}, {}, commands.about});
    list.append({QStringLiteral("退出岚页"), true, {}, {}, commands.terminate});
    return list;
}

void QYStatusMenu::fill(QMenu &menu, const QList<QYStatusMenuItem> &items) {
    // Deletes the actions the menu owns, and their connections with them, so refilling does not
    // pile up entries or run a command twice.
    menu.clear();
    menu.setMinimumWidth(kMinimumWidth);
    for (const QYStatusMenuItem &item : items) {
        if (item.isSeparator()) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(item.title);
        action->setEnabled(item.enabled);
        // Tests whether a check state exists, not whether it is on; a state of false still makes
        // the action checkable.
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(*item.checked);
        }
        if (!item.representedObject.isEmpty())
            action->setData(item.representedObject);
        // The menu has closed by the time its action triggers.
        const auto command = item.action;
        // The command is captured by value because the item list may be gone when the action
        // triggers.
        QObject::connect(action, &QAction::triggered, &menu, [command] { QYMenuCommands::run(command); });
    }
}
