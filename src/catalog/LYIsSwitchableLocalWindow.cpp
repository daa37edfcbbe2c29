/*
 * Applies the window tests in order, the null check first because the later ones need a window to
 * ask.
 */
#include "catalog/LYIsSwitchableLocalWindow.h"

#include "platform/OwnWindows.h"
#include "ui/QYOwnWindow.h"

#include <QWidget>

bool LYIsSwitchableLocalWindow(const QWidget *window) {
    return window && window->isWindow() && !QYIsPanelWindow(window) && QYWindowLevel(window) == 0 &&
           QYHasTitleBar(window) && !(QYCollectionBehavior(window) & LYWindowCollectionIgnoresCycle);
}
