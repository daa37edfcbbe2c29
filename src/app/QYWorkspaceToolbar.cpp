/*
 * Describes the toolbar as two fixed identifier lists plus a factory that turns one identifier
 * into a labelled button wired to a menu command. No state is kept between calls, so the caller
 * has to hold on to the item it receives.
 */
#include "app/QYWorkspaceToolbar.h"

#include "ui/QYAction.h"
#include "ui/QYSymbol.h"

#include <QPushButton>
#include <QToolButton>

namespace {

// The button shows only an icon, so the description goes into the accessible name for screen
// readers. It is returned without a parent.
QAbstractButton *imageButton(const QString &symbol, const QString &description) {
    auto *button = new QToolButton;
    button->setIcon(QYSymbolIcon(symbol));
    button->setIconSize(QSize(14, 14));
    button->setAccessibleName(description);
    return button;
}

} // namespace

QStringList QYWorkspaceToolbar::allowedItemIdentifiers() {
    return {QStringLiteral("switcher"), QStringLiteral("save"), QStringLiteral("logs"),
            QStringLiteral("settings"), kFlexibleSpace};
}

// Same five identifiers as the allowed list, reordered so the flexible space parts switcher and
// logs from save and settings.
QStringList QYWorkspaceToolbar::defaultItemIdentifiers() {
    return {QStringLiteral("switcher"), QStringLiteral("logs"), kFlexibleSpace, QStringLiteral("save"),
            QStringLiteral("settings")};
}

QYToolbarItem QYWorkspaceToolbar::itemForItemIdentifier(const QString &identifier,
                                                        const QYMenuCommands &commands) {
    QYToolbarItem item{identifier, {}, {}, nullptr};
    QYMenuCommands::Command command;
    if (identifier == QStringLiteral("switcher")) {
        item.label = QStringLiteral("应用切换");
        item.button = QYAction(QStringLiteral("应用切换…"), QStringLiteral("square.grid.2x2"));
        command = commands.showSwitcher;
    } else if (identifier == QStringLiteral("save")) {
        item.label = QStringLiteral("保存当前布局");
        item.toolTip = QStringLiteral("保存当前显示器配置下所有应用的布局");
        item.button = QYAction(QStringLiteral("保存当前布局"), QStringLiteral("square.and.arrow.down"));
        item.button->setToolTip(item.toolTip);
        command = commands.storeAll;
    } else if (identifier == QStringLiteral("logs")) {
        item.label = QStringLiteral("运行记录");
        item.button = imageButton(QStringLiteral("clock.arrow.circlepath"), item.label);
        command = commands.showLogs;
    } else {
        // Reached by any identifier not matched above, so kFlexibleSpace also yields a settings
        // button.
        item.label = QStringLiteral("设置");
        item.button = imageButton(QStringLiteral("gearshape"), item.label);
        command = commands.settings;
    }
    // The command is captured by value, so a click does not depend on the commands reference
    // outliving this call.
    QObject::connect(item.button, &QAbstractButton::clicked, item.button,
                     [command] { QYMenuCommands::run(command); });
    return item;
}
