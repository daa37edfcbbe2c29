#pragma once

#include "app/QYStatusMenu.h"

#include <QMenu>
#include <functional>
#include <memory>

class QSystemTrayIcon;

// The status item: a tray icon where the desktop has a tray, with the status
// menu, which is refilled every time it opens. The menu exists either way, so
// the "menu" action and tests can open it. Main thread only.
class QYStatusItem {
  public:
    QYStatusItem(QYMenuCommands commands, std::function<QYStatusMenuState()> state);
    ~QYStatusItem();

    static inline const QString kAccessibilityDescription = QStringLiteral("岚页");
    static inline const QString kToolTip = QStringLiteral("岚页 · 应用切换与窗口布局");

    QMenu &menu() { return menu_; }
    // The menu at the pointer, as a click on the status item opens it.
    void popUp();
    // Rebuilds the menu from the features and the delegate as they are now.
    void menuNeedsUpdate();
    // The status item stays shown; called whenever presence changes.
    void setVisible();
    bool hasTrayIcon() const { return tray_ != nullptr; }

  private:
    QYMenuCommands commands_;
    std::function<QYStatusMenuState()> state_;
    QMenu menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};
