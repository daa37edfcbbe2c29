/*
 * Builds the menu bar from a set of commands. Each item gets its own copy of its command when the
 * bar is made, so the commands must be filled in before that; an item whose command was empty then
 * stays without effect. The edit and close items need no command from outside and find their
 * target when triggered.
 */
#include "app/QYMainMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

// The menu is the connection's context, so the connection ends with it. An empty key sequence
// leaves the item without a shortcut.
QAction *add(QMenu *menu, const QString &title, const QYMenuCommands::Command &command,
             const QKeySequence &key = {}) {
    QAction *action = menu->addAction(title);
    action->setShortcut(key);
    QObject::connect(action, &QAction::triggered, menu, [command] { QYMenuCommands::run(command); });
    return action;
}

// The edit commands reach the focused widget when it has the slot.
QYMenuCommands::Command toFocus(const char *slot) {
    // The slot is looked up by name on whatever widget has focus at that moment; if it has no such
    // slot, the call fails and nothing changes. Only the pointer is captured, so the name must be
    // a string literal or live as long.
    return [slot] {
        if (QWidget *focus = QApplication::focusWidget())
            QMetaObject::invokeMethod(focus, slot);
    };
}

// activeWindow() covers this program's windows only and is null when none is active.
QYMenuCommands::Command closeKeyWindow() {
    return [] {
        if (QWidget *window = QApplication::activeWindow())
            window->close();
    };
}

} // namespace

// The bar is created without a parent, so the caller must take ownership of it.
QMenuBar *QYMainMenu::make(const QYMenuCommands &commands, std::function<bool()> canCheckForUpdates) {
    auto *bar = new QMenuBar;

    QMenu *app = bar->addMenu(QStringLiteral("岚页"));
    add(app, QStringLiteral("关于岚页"), commands.about);
    QAction *updates = add(app, QStringLiteral("检查更新…"), commands.checkForUpdates);
    // The item's state is settled each time the menu opens; an empty function leaves it disabled.
    QObject::connect(app, &QMenu::aboutToShow, updates, [updates, canCheckForUpdates] {
        updates->setEnabled(canCheckForUpdates && canCheckForUpdates());
    });
    add(app, QStringLiteral("应用切换"), commands.showSwitcher);
    add(app, QStringLiteral("Dock 预览设置…"), commands.showDockSettings);
    add(app, QStringLiteral("窗口切换设置…"), commands.showWindowSwitcherSettings);
    add(app, QStringLiteral("切换所有窗口"), commands.showAllWindows);
    add(app, QStringLiteral("切换当前应用的窗口"), commands.showApplicationWindows);
    add(app, QStringLiteral("窗口布局…"), commands.showMain);
    add(app, QStringLiteral("专注遮罩…"), commands.showFocus);
    add(app, QStringLiteral("设置…"), commands.settings, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    app->addSeparator();
    add(app, QStringLiteral("隐藏岚页"), commands.hide, QKeySequence(Qt::CTRL | Qt::Key_H));
    app->addSeparator();
    add(app, QStringLiteral("退出岚页"), commands.terminate, QKeySequence(Qt::CTRL | Qt::Key_Q));
    add(app, QStringLiteral("快速上手…"), commands.quickStart, QKeySequence(Qt::CTRL | Qt::Key_Question));

    QMenu *file = bar->addMenu(QStringLiteral("文件"));
    add(file, QStringLiteral("关闭窗口"), closeKeyWindow(), QKeySequence(Qt::CTRL | Qt::Key_W));

    QMenu *edit = bar->addMenu(QStringLiteral("编辑"));
    add(edit, QStringLiteral("撤销"), toFocus("undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    add(edit, QStringLiteral("剪切"), toFocus("cut"), QKeySequence(Qt::CTRL | Qt::Key_X));
    add(edit, QStringLiteral("复制"), toFocus("copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    add(edit, QStringLiteral("粘贴"), toFocus("paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    add(edit, QStringLiteral("全选"), toFocus("selectAll"), QKeySequence(Qt::CTRL | Qt::Key_A));
    return bar;
}
