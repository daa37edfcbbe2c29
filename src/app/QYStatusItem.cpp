/*
 * Ties the status menu to a tray icon. Before the menu shows, it is refilled from the state
 * callback, whether the tray or popUp() opened it. Without a system tray the constructor stops
 * early, leaving a working menu and a null tray_.
 */
#include "app/QYStatusItem.h"

#include "app/LYMenuBarIcon.h"

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

QYStatusItem::QYStatusItem(QYMenuCommands commands, std::function<QYStatusMenuState()> state)
    : commands_(std::move(commands)), state_(std::move(state)) {
    menu_.setAccessibleName(kAccessibilityDescription);
    QObject::connect(&menu_, &QMenu::aboutToShow, &menu_, [this] { menuNeedsUpdate(); });
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    QIcon icon(QPixmap::fromImage(LYMenuBarIcon(2)));
    icon.setIsMask(true);
    tray_ = std::make_unique<QSystemTrayIcon>(icon);
    tray_->setToolTip(kToolTip);
    // The tray icon does not take ownership of the menu; tray_ is declared after menu_ and so is
    // destroyed before it.
    tray_->setContextMenu(&menu_);
    // Either button opens the menu, as on the Mac's menu bar.
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, &menu_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger)
                             popUp();
                     });
    tray_->show();
}

// Defined here because the header only forward-declares QSystemTrayIcon, which unique_ptr must see
// complete to delete.
QYStatusItem::~QYStatusItem() = default;

void QYStatusItem::menuNeedsUpdate() {
    QYStatusMenu::fill(menu_, QYStatusMenu::items(state_ ? state_() : QYStatusMenuState{}, commands_));
}

void QYStatusItem::popUp() {
    menu_.popup(QCursor::pos());
}

void QYStatusItem::setVisible() {
    if (tray_)
        tray_->show();
}
