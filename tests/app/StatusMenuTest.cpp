/*
 * Checks the menu bar item from its plain data to its effects: which entries a state enables, how
 * the menu is rebuilt from that state and runs its commands, how the icon is drawn, and how key
 * presses are handled in the application's own windows. Commands and feature handlers are replaced
 * by callbacks that append to a list, so both the calls and their order can be compared. Keys go
 * to the features first and to the window shortcuts after them.
 */
#include "app/LYMenuBarIcon.h"
#include "app/QYStatusItem.h"
#include "app/QYStatusMenu.h"
#include "app/QYWindowShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// An empty title stands for a separator. The list also gives the number of actions in the finished
// menu, separators included.
const QStringList kTitles{"进入岚页设置…",
                          "",
                          "启用应用切换",
                          "预览应用条",
                          "",
                          "启用窗口切换",
                          "切换所有应用的窗口",
                          "切换当前应用的窗口",
                          "",
                          "启用 Dock 预览",
                          "",
                          "恢复所有应用窗口",
                          "保存所有应用窗口到布局",
                          "",
                          "启用专注遮罩",
                          "",
                          "检查更新…",
                          "关于岚页",
                          "退出岚页"};

QStringList titles(const QList<QYStatusMenuItem> &items) {
    QStringList list;
    for (const QYStatusMenuItem &item : items)
        list << item.title;
    return list;
}

QStringList disabled(const QList<QYStatusMenuItem> &items) {
    QStringList list;
    for (const QYStatusMenuItem &item : items)
        if (!item.isSeparator() && !item.enabled)
            list << item.title;
    return list;
}

TEST(StatusMenuTest, EnabledItemsFollowBusyAndTheSession) {
    struct Case {
        const char *name;
        QYStatusMenuState state;
        QStringList disabled;
    };
    // A default state has an active session and no update check, so a row names only what differs.
    // Being busy also blocks restoring and saving, while a lost session blocks just the two
    // entries that switch windows.
    const Case cases[] = {
        {"idle", {.canCheckForUpdates = true}, {}},
        {"busy",
         {.busy = true, .canCheckForUpdates = true},
         {"切换所有应用的窗口", "切换当前应用的窗口", "恢复所有应用窗口", "保存所有应用窗口到布局"}},
        {"session lost",
         {.sessionActive = false, .canCheckForUpdates = true},
         {"切换所有应用的窗口", "切换当前应用的窗口"}},
        {"updates unavailable", {}, {"检查更新…"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QYStatusMenuItem> items = QYStatusMenu::items(c.state, {});
        // The state greys entries out but neither removes nor renames them.
        EXPECT_EQ(titles(items), kTitles);
        EXPECT_EQ(disabled(items), c.disabled);
    }
}

TEST(StatusMenuTest, SwitchesCarryTheFeaturesStateAndTheMenuIsRebuiltEachTime) {
    QStringList ran;
    QYMenuCommands commands;
    commands.menuAction = [&](const QString &action) { ran << action; };
    commands.toggleDockPreview = [&] { ran << "dock"; };
    QYStatusMenuState state{.appSwitcherEnabled = true, .focusEnabled = true};
    // The state is read through this callback on menuNeedsUpdate, so later changes to the local
    // variable reach the menu.
    QYStatusItem item(commands, [&] { return state; });

    item.menuNeedsUpdate();
    QMenu &menu = item.menu();
    EXPECT_EQ(menu.minimumWidth(), QYStatusMenu::kMinimumWidth);
    // Searches the current menu on each call; a pointer kept across menuNeedsUpdate would belong
    // to an item that has since been replaced.
    const auto action = [&](const QString &title) -> QAction * {
        for (QAction *a : menu.actions())
            if (a->text() == title)
                return a;
        return nullptr;
    };
    EXPECT_TRUE(action("启用应用切换")->isChecked());
    EXPECT_FALSE(action("启用窗口切换")->isChecked());
    EXPECT_FALSE(action("启用 Dock 预览")->isChecked());
    EXPECT_TRUE(action("启用专注遮罩")->isChecked());
    EXPECT_FALSE(action("关于岚页")->isCheckable());
    // The action carries its command's name as data, and triggering it hands that name to
    // menuAction; the Dock switch has a callback of its own.
    EXPECT_EQ(action("保存所有应用窗口到布局")->data().toString(), "storeAll");

    action("保存所有应用窗口到布局")->trigger();
    action("恢复所有应用窗口")->trigger();
    action("启用 Dock 预览")->trigger();
    EXPECT_EQ(ran, QStringList({"storeAll", "restoreAll", "dock"}));

    // A change made elsewhere shows the next time, with no stale items.
    state.busy = true;
    state.appSwitcherEnabled = false;
    item.menuNeedsUpdate();
    // Equal counts show that the old items were replaced and not added to.
    EXPECT_EQ(menu.actions().size(), kTitles.size());
    EXPECT_FALSE(action("启用应用切换")->isChecked());
    EXPECT_FALSE(action("恢复所有应用窗口")->isEnabled());
}

TEST(StatusMenuTest, IconIsATemplateOfTwoBlocksAndAnArrow) {
    const QImage icon = LYMenuBarIcon(1);
    EXPECT_EQ(icon.size(), QSize(20, 18));
    // Drawn with the origin at the lower left: the tall block spans y 2..16
    // upwards, the short one sits top right, the arrow below it.
    const auto alpha = [&](int x, int yUp) { return qAlpha(icon.pixel(x, 17 - yUp)); };
    EXPECT_EQ(alpha(4, 9), 255);   // tall block
    EXPECT_EQ(alpha(14, 13), 255); // short block
    EXPECT_GT(alpha(14, 5), 100);  // arrow shaft
    EXPECT_EQ(alpha(14, 8), 0);    // between arrow and block
    EXPECT_EQ(alpha(8, 9), 0);     // between the blocks
    // The system colours a template image from its alpha, so the drawing itself is black. Row 8
    // from the top is the tall block's y 9, as 17 - 9 = 8.
    EXPECT_EQ(qRed(icon.pixel(4, 8)), 0);
}

class WindowShortcutsTest : public ::testing::Test {
  protected:
    WindowShortcutsTest() {
        shortcuts.settings = [this] { ran << "settings"; };
        shortcuts.terminate = [this] { ran << "terminate"; };
        shortcuts.hasModalWindow = [this] { return modal; };
        window.resize(200, 100);
        window.show();
        // Closing by shortcut acts on the active window, so this one is made active.
        QApplication::setActiveWindow(&window);
    }

    // Hands the event straight to the handler, without the application's event filter; true means
    // the key was consumed.
    bool press(int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return shortcuts.handleWindowShortcut(&event);
    }

    QYWindowShortcuts shortcuts;
    QWidget window;
    QStringList ran;
    bool modal = false;
};

TEST_F(WindowShortcutsTest, CommandKeysOfTheOwnWindows) {
    // On macOS, Qt reports the Command key as ControlModifier. An added Shift makes it another
    // shortcut, which is refused, while the keypad flag below is ignored.
    EXPECT_FALSE(press(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(press(Qt::Key_X, Qt::ControlModifier));
    EXPECT_TRUE(press(Qt::Key_Comma, Qt::ControlModifier));
    EXPECT_TRUE(press(Qt::Key_Q, Qt::ControlModifier | Qt::KeypadModifier));
    EXPECT_EQ(ran, QStringList({"settings", "terminate"}));

    modal = true; // an alert is up: none of them is handled
    for (int key : {Qt::Key_W, Qt::Key_M, Qt::Key_Comma, Qt::Key_Q})
        EXPECT_FALSE(press(key, Qt::ControlModifier)) << key;
    EXPECT_EQ(ran.size(), 2);

    modal = false;
    EXPECT_TRUE(press(Qt::Key_W, Qt::ControlModifier));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowShortcutsTest, FeaturesSeeKeysFirstAndTheMonitorSwallowsWhatIsConsumed) {
    QStringList asked;
    // The comma expression notes who was asked and then returns the answer. Only the Dock preview
    // takes a key, code 53, which is how Escape arrives here, so the app bar is not asked after
    // it.
    shortcuts.windowSwitcherKey = [&](const InputEvent &) { return asked << "window switcher", false; };
    shortcuts.dockPreviewKey = [&](const InputEvent &key) { return asked << "dock", key.keyCode == 53; };
    shortcuts.appSwitcherPreviewKey = [&](const InputEvent &) { return asked << "app bar", false; };
    EXPECT_TRUE(press(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(asked, QStringList({"window switcher", "dock"}));

    // Through the application: the key reaches the widget only when not consumed.
    struct Receiver : QWidget {
        int presses = 0;
        void keyPressEvent(QKeyEvent *) override { ++presses; }
    } receiver;
    // Installed on the application, the filter sees an event before the widget it is sent to.
    qApp->installEventFilter(&shortcuts);
    const auto send = [&](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&receiver, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(&receiver, &up);
    };
    asked.clear();
    send(Qt::Key_Escape);
    // Escape is taken by the Dock preview and does not reach the widget; A is refused by all three
    // handlers and does, which makes the one press.
    send(Qt::Key_A);
    // Removed while the local list that the callbacks write to still exists.
    qApp->removeEventFilter(&shortcuts);
    EXPECT_EQ(receiver.presses, 1);
    EXPECT_EQ(asked.count("dock"), 2); // once per key, however far the override climbs
}

} // namespace
