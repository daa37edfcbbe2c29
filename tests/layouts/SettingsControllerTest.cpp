/*
 * Drives the settings page as a user would, clicking boxes and buttons and setting field text,
 * then compares the outcome with the engine's settings, the bytes on disk, the alerts shown and a
 * count of change callbacks. Most tests begin with open(), which loads a store document, builds
 * the controller on the engine and embeds its view. The simulated desktop plays the system's part:
 * running applications, the accessibility grant, the login item and the settings pane. Its state
 * is changed directly, and the page is expected to catch up when refreshed.
 */
#include "LayoutsFeatureFixture.h"
#include "support/LYTestFiles.h"

#include "base/LYNumberText.h"
#include "base/QYIsolatedName.h"
#include "layouts/QYSettingsController.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimLoginItem.h"
#include "platform/sim/SimSystemSettings.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/sim/SimWorldState.h"
#include "ui/QYLabel.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace layouts_test;

namespace {

// The insert replaces a whole "settings" value already in the base document, so the store holds
// exactly the keys passed here and nothing is merged.
QJsonObject documentWithSettings(const QJsonObject &settings) {
    QJsonObject doc = document();
    doc.insert("settings", settings);
    return doc;
}

// Owns one controller and its embedded page for the length of a test. open() has to run before
// controller() or page() is used, since both pointers start out null.
class SettingsPage : public LayoutsFeatureFixture {
  protected:
    // The controller on the store, its pages embedded as the workspace window does.
    QYSettingsController &open(const std::optional<QJsonObject> &document = std::nullopt) {
        // With no document given, the settings object is empty and the page shows its defaults.
        // CheckBoxesStoreOneAndZero relies on that: both of its boxes start checked.
        openStore(document ? document : std::optional(documentWithSettings({})));
        controller_ = std::make_unique<QYSettingsController>(engine(), nullptr, [this] { ++changes; });
        // The view comes back without a parent window, so page_ takes ownership of it. The plain
        // widget fills the switcher tab, which the first test expects in front of the others.
        page_.reset(controller_->embeddedViewForWindow(nullptr, new QWidget));
        return *controller_;
    }
    QYSettingsController &controller() { return *controller_; }
    QWidget *page() { return page_.get(); }

    // Counts runs of the controller's change callback. Four stored clicks give 4, while refused
    // writes leave it at 0.
    int changes = 0;

  private:
    std::unique_ptr<QYSettingsController> controller_;
    // Declared after controller_ and so destroyed before it: the widgets go while the controller
    // they were built by still exists.
    std::unique_ptr<QWidget> page_;
};

} // namespace

// The stored values differ from what an untouched page shows, and mix JSON types: false is off,
// while the number 2 for restoreOnLaunch is on.
TEST_F(SettingsPage, EmbeddingPutsTheSwitcherTabFirstAndShowsTheStoredValues) {
    open(
        documentWithSettings({{"autoRestore", false},
                              {"restoreOnLaunch", 2},
                              {"restoreDelay", 2.5},
                              {"showStatusItem", false},
                              {"excludedApplications", QJsonArray{"com.apple.finder", "com.apple.Safari"}}}));
    // Collected by index, so the comparison checks the order of the tabs as well as their titles.
    QStringList labels;
    for (int i = 0; i < controller().tabs()->count(); ++i)
        labels << controller().tabs()->tabText(i);
    EXPECT_EQ(labels, (QStringList{"应用切换", "常规", "全局快捷键", "排除应用", "窗口控制权限"}));

    EXPECT_FALSE(controller().checkbox("autoRestore")->isChecked());
    EXPECT_TRUE(controller().checkbox("restoreOnLaunch")->isChecked()) << "any non-zero number is on";
    EXPECT_EQ(controller().delayField()->text(), "2.5");
    EXPECT_EQ(controller().excludedEditor()->toPlainText(), "com.apple.finder\ncom.apple.Safari");
    // The status item stays whatever the file says.
    QCheckBox *status = controller().checkbox("showStatusItem");
    EXPECT_TRUE(status->isChecked());
    EXPECT_FALSE(status->isEnabled());
    EXPECT_EQ(controller().permissionStatus()->text(), "辅助功能权限：已授权");
    EXPECT_EQ(controller().launchStatus()->text(), "系统状态：未启用登录启动");
}

// Each box is clicked off and on again, and the stored value is read after each click. It has to
// be the number 0 or 1; a JSON boolean would not compare equal.
TEST_F(SettingsPage, CheckBoxesStoreOneAndZero) {
    open();
    for (const char *key : {"autoRestore", "restoreOnLaunch"}) {
        QCheckBox *box = controller().checkbox(key);
        // The expected 0 and then 1 hold only for a box that starts checked, so the test stops
        // here otherwise.
        ASSERT_TRUE(box->isChecked());
        box->click();
        EXPECT_EQ(storedSettings().value(key), QJsonValue(0)) << key;
        EXPECT_FALSE(storedSettings().value(key).isBool());
        box->click();
        EXPECT_EQ(storedSettings().value(key), QJsonValue(1)) << key;
    }
    // Two boxes clicked twice each, with one callback per stored change.
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(alertTexts().isEmpty());
}

// Tries three kinds of change while the file cannot be written in full. None may reach the file or
// the engine's settings, and each must raise its own alert.
TEST_F(SettingsPage, FailedWriteKeepsTheFileTheSettingsAndTheControls) {
    open(documentWithSettings({{"restoreDelay", 2}}));
    // Saving once first makes the file the engine's own output, so its bytes can be compared later
    // and its size can set the limit below.
    ASSERT_TRUE(engine().save(nullptr));
    const QByteArray before = storeBytes();
    const QJsonObject settings = engine().settings();
    {
        // Half the current size is too little for a document of about the same length, so each
        // save inside this block fails. The limit object lives only as long as the block.
        FileSizeLimit full(before.size() / 2);
        controller().checkbox("autoRestore")->click();
        controller().delayField()->setText("3");
        click(page(), "保存延迟");
        controller().excludedEditor()->setPlainText("com.apple.finder");
        click(page(), "保存排除列表");
    }
    EXPECT_EQ(storeBytes(), before);
    EXPECT_EQ(engine().settings(), settings);
    EXPECT_TRUE(controller().checkbox("autoRestore")->isChecked());
    // The two text controls react differently to a failed save: the delay field drops the typed 3
    // and shows the stored 2 again, while the editor keeps what was typed.
    EXPECT_EQ(controller().delayField()->text(), "2");
    EXPECT_EQ(controller().excludedEditor()->toPlainText(), "com.apple.finder")
        << "the editor keeps the text";
    // Still the hint from before the click, not the message that follows a successful save.
    EXPECT_EQ(controller().exclusionHint()->text(), "也可在下方逐行填写应用标识。");
    ASSERT_EQ(alertTexts().size(), 3);
    // The prefix is 6 characters long, so a longer text proves that a reason follows it.
    for (const QString &text : alertTexts())
        EXPECT_TRUE(text.startsWith("设置未保存：") && text.size() > 6) << text.toStdString();
    EXPECT_EQ(alertTitles().first(), "岚页");
    EXPECT_EQ(changes, 0);
}

// Starts from a file that cannot be parsed. Changes are then refused with the warning from
// loading, and the broken file is left byte for byte as it was.
TEST_F(SettingsPage, StoreBlockedAtLaunchRefusesWithItsReasonAndTheBoxTurnsBackOn) {
    QDir().mkpath(LYDataFolder());
    // Has to be on disk before openStore(), which is called without a document here and so meets
    // this text.
    LYWriteTestFile(storePath(), "{ not json");
    openStore();
    const QString reason = engine().loadWarning();
    // Built by hand because open() would put a valid document in the store, and because the test
    // needs a window that it can show halfway through.
    QYSettingsController controller(engine(), nullptr, nullptr);
    QWidget window;
    // Declared after the window, so the view is deleted first. If it is a child of the window, the
    // reverse order would delete it twice.
    std::unique_ptr<QWidget> view(controller.embeddedViewForWindow(&window, nullptr));
    // Clicked before window.show(), the second box after it. The two alerts differ only in where
    // they appear: the first has no sheet window, the second is attached to the window.
    controller.checkbox("autoRestore")->click();
    window.show();
    controller.checkbox("restoreOnLaunch")->click();
    EXPECT_TRUE(controller.checkbox("autoRestore")->isChecked());
    EXPECT_EQ(alertTexts(), (QStringList{"设置未保存：" + reason, "设置未保存：" + reason}));
    const QList<LYAlert> alerts = desktop().alerts().shownAlerts();
    EXPECT_EQ(alerts.first().sheetWindow, nullptr) << "modal while the window is hidden";
    EXPECT_EQ(alerts.last().sheetWindow, &window) << "a sheet on the visible window";
    EXPECT_EQ(storeBytes(), "{ not json");
}

// Types each text, presses save and checks either the stored number or the refusal. Both ends of
// the range, 0.3 and 10, are accepted; 0.29 and 10.01 are not.
TEST_F(SettingsPage, DelayAcceptsOnlyNumbersFromPointThreeToTen) {
    open();
    const struct {
        const char *typed;
        // Empty when the text must be refused. White space around a number is ignored, so " 2.5\n"
        // stores 2.5, but "1 2" is refused.
        std::optional<double> stored;
    } cases[] = {
        {"0.3", 0.3}, {"10", 10.0}, {" 2.5\n", 2.5}, {"0.29", {}}, {"10.01", {}}, {"-1", {}},
        {"abc", {}},  {"2s", {}},   {"", {}},        {"nan", {}},  {"inf", {}},   {"1 2", {}},
    };
    for (const auto &c : cases) {
        // Alerts pile up over the cases, so the old count is also the index of the alert this case
        // should raise. value() gives an empty string when there is none, which fails the
        // comparison instead of crashing.
        const int alertsBefore = int(alertTexts().size());
        // The last accepted row stores 2.5, so each refused row after it must leave 2.5 in the
        // settings and put it back in the field.
        const QJsonValue before = engine().settings().value("restoreDelay");
        controller().delayField()->setText(c.typed);
        click(page(), "保存延迟");
        if (c.stored) {
            EXPECT_EQ(storedSettings().value("restoreDelay").toDouble(), *c.stored) << c.typed;
            EXPECT_EQ(alertTexts().size(), alertsBefore) << c.typed;
        } else {
            EXPECT_EQ(alertTexts().value(alertsBefore), "恢复延迟请输入 0.3 到 10 之间的秒数。") << c.typed;
            EXPECT_EQ(engine().settings().value("restoreDelay"), before) << c.typed;
            EXPECT_EQ(controller().delayField()->text(), LYFormatDouble(before.toDouble())) << c.typed;
        }
    }
}

// The blank line is dropped, Safari loses its spaces and tab, and the second finder line is a
// duplicate. Two entries remain in the order they first appeared, and the editor is rewritten to
// match.
TEST_F(SettingsPage, ExclusionsAreTrimmedDeduplicatedAndStoredInOrder) {
    open();
    controller().excludedEditor()->setPlainText(
        "com.apple.finder\n\n  com.apple.Safari \t\ncom.apple.finder\n");
    click(page(), "保存排除列表");
    EXPECT_EQ(storedSettings().value("excludedApplications"),
              (QJsonArray{"com.apple.finder", "com.apple.Safari"}));
    EXPECT_EQ(controller().excludedEditor()->toPlainText(), "com.apple.finder\ncom.apple.Safari");
    EXPECT_EQ(controller().exclusionHint()->text(), "已保存。列表中的应用不会被保存或恢复。");
    EXPECT_EQ(changes, 1);
}

// One bad line refuses the whole list: the valid Safari line above it is not stored either. One
// sample has no dot, the other a space inside. The text stays in the editor for correction.
TEST_F(SettingsPage, ExclusionLineThatIsNoBundleIdentifierStopsEverything) {
    open();
    const QByteArray before = storeBytes();
    for (const char *bad : {"finder", "com.apple finder"}) {
        const QString text = QString("com.apple.Safari\n%1").arg(bad);
        controller().excludedEditor()->setPlainText(text);
        click(page(), "保存排除列表");
        EXPECT_EQ(alertTexts().last(),
                  QString("“%1”不像应用的 Bundle ID。请每行填写一个，例如 com.apple.finder。").arg(bad));
        EXPECT_EQ(controller().excludedEditor()->toPlainText(), text);
    }
    EXPECT_EQ(storeBytes(), before);
}

// Seven launches yield four menu items. Choosing an item only edits the text in the editor;
// storing it takes a separate save.
TEST_F(SettingsPage, RunningApplicationsAreOfferedSortedAndAddedOnce) {
    desktop().launchApplication({"com.example.zeta", "zeta"});
    desktop().launchApplication({"com.example.beta", "Beta"});
    desktop().launchApplication({"com.example.alpha", "alpha"});
    // Same identifier as the launch before, so it adds no second item; the name listed is the
    // first one.
    desktop().launchApplication({"com.example.alpha", "alpha again"});
    // Listed under its identifier for want of a name, and sorted by that text, between Beta and
    // zeta.
    desktop().launchApplication({"com.example.nameless", ""});
    // Left out, as there is no identifier to put on the list.
    desktop().launchApplication({"", "No identifier"});
    desktop().launchApplication({"com.example.agent", "Agent", {}, {}, LYActivationPolicy::Accessory});
    open();
    const QByteArray before = storeBytes();

    QPushButton *add = nullptr;
    for (QPushButton *button : page()->findChildren<QPushButton *>())
        if (button->text() == "添加正在运行的应用…")
            add = button;
    ASSERT_TRUE(add);
    add->click();
    QMenu *menu = add->findChild<QMenu *>();
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction *item : menu->actions())
        titles << item->text();
    // The order ignores case: a plain character comparison would put Beta before alpha.
    EXPECT_EQ(titles, (QStringList{QYIsolatedName("alpha"), QYIsolatedName("Beta"),
                                   QYIsolatedName("com.example.nameless"), QYIsolatedName("zeta")}));
    EXPECT_EQ(menu->actions().first()->toolTip(), QYIsolatedName("com.example.alpha"));

    controller().excludedEditor()->setPlainText("com.apple.finder");
    // Index 1 is Beta. Its identifier is appended to the unsaved text; triggering it again further
    // down changes only the hint.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(controller().excludedEditor()->toPlainText(), "com.apple.finder\ncom.example.beta");
    EXPECT_EQ(controller().exclusionHint()->text(),
              "已加入“" + QYIsolatedName("Beta") + "”，点击“保存排除列表”后生效。");
    menu->actions().at(1)->trigger();
    EXPECT_EQ(controller().excludedEditor()->toPlainText(), "com.apple.finder\ncom.example.beta");
    EXPECT_EQ(controller().exclusionHint()->text(), "此应用已在列表中。");
    EXPECT_EQ(storeBytes(), before) << "nothing is stored before saving the list";
}

TEST_F(SettingsPage, NoRunningApplicationOffersOneDisabledItem) {
    open();
    // Calls the slot directly with the first button found. The menu is then looked up from the
    // page, so it does not matter which button that was.
    controller().addRunningApplication(page()->findChildren<QPushButton *>().first());
    QMenu *menu = page()->findChild<QMenu *>();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "没有可添加的应用");
    EXPECT_FALSE(menu->actions().first()->isEnabled());
}

// The settings link opens the system's Accessibility pane, where the user
// grants the permission; the line follows at the next refresh.
TEST_F(SettingsPage, PermissionLineFollowsTrustGrantedInTheSettingsPaneTheLinkOpens) {
    open();
    desktop().setAccessibilityTrusted(false);
    click(page(), "刷新权限状态");
    EXPECT_EQ(controller().permissionStatus()->text(), "辅助功能权限：未授权，窗口恢复暂不可用");
    EXPECT_EQ(controller().permissionStatus()->textColor(), QYColor(QYColorRole::SystemOrange));
    EXPECT_EQ(desktop().trustPromptCount(), 0) << "the page never prompts";

    click(page(), "打开辅助功能设置");
    // The platform returns the general interface; the simulated workspace behind it also records
    // the addresses it was asked to open.
    const auto &workspace = static_cast<SimWorkspace &>(LYPlatform().workspace());
    EXPECT_EQ(workspace.openedURLs(),
              QStringList{"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"});
    EXPECT_TRUE(desktop().alerts().shownAlerts().isEmpty());
    // A snapshot taken after the link was followed, so the focused window should be the settings
    // pane, its switch still off because trust was withdrawn above.
    const SimWorldState world = SimWorldState::read(desktop());
    const SimWorldState::Window *pane = world.focusedWindow();
    ASSERT_TRUE(pane && pane->paneRow);
    EXPECT_EQ(pane->title, "辅助功能");
    EXPECT_FALSE(pane->paneRow->on);
    // The switch frame is worked out from the pane's size alone, so the click point is relative to
    // the window, not to the desktop.
    ASSERT_TRUE(
        desktop().systemSettings().click(pane->number, SimPaneSwitchFrame(pane->frame.size()).center()));
    click(page(), "刷新权限状态");
    EXPECT_EQ(controller().permissionStatus()->text(), "辅助功能权限：已授权");
}

// The box shows the service's status after a click, not what the click asked for. The status is
// moved by clicks and by the test itself, and box and line must follow it.
TEST_F(SettingsPage, LaunchAtLoginFollowsTheServiceEvenWhenAChangeFails) {
    open();
    SimLoginItem &item = desktop().loginItem();
    QCheckBox *box = controller().launchCheckbox();
    EXPECT_FALSE(box->text().contains("Mac")) << "this build logs in on Linux";
    box->click();
    EXPECT_EQ(item.status(), LYLoginItemStatus::Enabled);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(controller().launchStatus()->text(), "系统状态：已启用登录启动");

    item.setFailure(QString("权限不足"));
    // Asks to turn the login item off. The service refuses, its status stays Enabled, and the box
    // has to return to checked.
    box->click();
    EXPECT_TRUE(box->isChecked()) << "still registered";
    item.setFailure(QString());
    // Waiting for approval counts as not on, so the refresh unchecks the box although the item was
    // enabled before.
    item.setStatus(LYLoginItemStatus::RequiresApproval);
    click(page(), "刷新权限状态");
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(controller().launchStatus()->text(), "系统状态：等待你在“登录项”中批准");
    box->click();
    // Two alerts for three clicks: the first click succeeded silently, the other two failed.
    EXPECT_EQ(alertTexts(),
              (QStringList{"登录启动设置失败：权限不足", "登录启动设置失败：系统未批准此操作。"}));
    EXPECT_FALSE(box->isChecked());

    item.setFailure(std::nullopt);
    item.setStatus(LYLoginItemStatus::NotFound);
    controller().refreshLoginStatus();
    EXPECT_EQ(controller().launchStatus()->text(), "系统状态：未找到已注册的登录项，可勾选尝试启用");
}
