/*
 * Drives the hotkey rows of the layouts settings through their own pop-ups and check boxes and
 * checks what reaches the simulated hot key system, the store file, the labels and the alerts.
 * Tests call start() first, which opens the engine on a store, builds the controller on it and
 * takes its page. From there apply() fills a row and submits it, and press() plays the combination
 * back. Callbacks given to the controller record what it does in actions, changes and
 * conflictQuestions, so a test can also show that something did not happen.
 */
#include "LayoutsFeatureFixture.h"

#include "layouts/QYLayoutHotkeys.h"
#include "layouts/QYSettingsController.h"
#include "support/LYBareKeyNames.h"
#include "ui/QYLabel.h"

#include <QCheckBox>
#include <QComboBox>

using namespace layouts_test;

namespace {

// The key code of A is 0, a real key, so "no key" has to be an empty optional and cannot be told
// by testing for zero.
constexpr quint32 kA = 0, kR = 15, kS = 1, kW = 13, kF5 = 96;
constexpr quint32 kControl = LYCarbonControlKey, kOption = LYCarbonOptionKey, kCommand = LYCarbonCommandKey;
// Row numbers. The hot key ID registered for a row is the row plus 1: row 0 registers as ID 1, and
// ID 3 runs "menu", which is row 2.
constexpr int kRestoreAll = 0, kStoreAll = 1, kMenu = 2;

// Replaces the whole settings object, so the document holds no setting besides the hotkeys.
QJsonObject documentWithHotkeys(const QJsonObject &hotkeys) {
    QJsonObject doc = document();
    doc.insert("settings", QJsonObject{{"hotkeys", hotkeys}});
    return doc;
}

// The casts are needed because QJsonValue has no unsigned constructor, and a bare quint32 would be
// ambiguous between its numeric ones.
QJsonObject entry(quint32 keyCode, quint32 modifiers) {
    return QJsonObject{{"keyCode", qint64(keyCode)}, {"modifiers", qint64(modifiers)}};
}

class HotkeysPage : public LayoutsFeatureFixture {
  protected:
    // A controller as the program makes one at launch, its pages embedded.
    QYLayoutHotkeys &start(const std::optional<QJsonObject> &document = std::nullopt) {
        // Without a document an existing store is reopened as the last run left it, which is how a
        // test plays a restart. With no store on disk either, one with no hotkeys is written.
        if (document || !QFileInfo::exists(storePath()))
            openStore(document.value_or(documentWithHotkeys({})));
        else
            openStore();
        // start() has already replaced the engine here while an earlier controller would still be
        // alive, so a second start() needs quit() before it.
        controller_ = std::make_unique<QYSettingsController>(
            engine(), [this](const QString &action) { actions << action; }, [this] { ++changes; });
        // The returned text becomes the middle of the refusal alert. Counting the calls lets a
        // test prove that a combination was refused before this question was asked.
        controller_->shortcutConflict = [this](quint32 keyCode, quint32 modifiers) -> std::optional<QString> {
            ++conflictQuestions;
            if (keyCode == takenKey && modifiers == takenModifiers)
                return QStringLiteral("已分配给快速布局。");
            return std::nullopt;
        };
        // page_ takes ownership of the returned widget.
        page_.reset(controller_->embeddedViewForWindow(nullptr, nullptr));
        return controller_->hotkeys();
    }
    // Takes things down in the reverse order of start(). The engine and the store file stay, and
    // so do actions and the counters, which a test clears itself if it needs to.
    void quit() {
        page_.reset();
        controller_.reset();
    }
    QYLayoutHotkeys &hotkeys() { return controller_->hotkeys(); }

    // Sets the row's pop-up and check boxes as the user would; nullopt
    // chooses the "按键" item.
    void choose(int row, std::optional<quint32> keyCode, quint32 modifiers) {
        QComboBox *key = hotkeys().keyPopUp(row);
        // Key codes are the items' data, not their positions; item 0 is the one without a key. A
        // code the pop-up does not offer gives index -1, which leaves nothing selected.
        key->setCurrentIndex(keyCode ? key->findData(*keyCode) : 0);
        // The order must match the box numbers 0 to 3. Each box is set either way, so ticks left
        // by an earlier call go away: kControl | kOption ticks boxes 0 and 1 and unticks 2 and 3.
        const quint32 masks[] = {kControl, kOption, kCommand, LYCarbonShiftKey};
        for (int m = 0; m < 4; ++m)
            hotkeys().modifierBox(row, m)->setChecked(modifiers & masks[m]);
    }
    void apply(int row, std::optional<quint32> keyCode, quint32 modifiers) {
        choose(row, keyCode, modifiers);
        hotkeys().applyHotkey(row);
    }
    // Presses the combination and lets the main queue run what it scheduled.
    std::optional<LYOSStatus> press(quint32 keyCode, quint32 modifiers) {
        // The status is that of the event dispatch itself, taken before the queue runs. It is
        // nullopt when the combination is not registered.
        const auto status = hotKeys.press(keyCode, modifiers);
        dispatch().runUntilIdle();
        return status;
    }
    QString state(int row) { return hotkeys().stateLabel(row)->text(); }
    // Reads the file and not the engine's memory, so it shows what was really written.
    QJsonObject storedHotkeys() { return storedSettings().value("hotkeys").toObject(); }

    QWidget *page() const { return page_.get(); }

    QStringList actions;
    int changes = 0;
    int conflictQuestions = 0;
    // The callback reads these when it is called, so a test can change them after start().
    quint32 takenKey = 37, takenModifiers = kControl | kOption; // ⌃⌥L

  private:
    // Members are destroyed in reverse order, the page before the controller, and both before the
    // engine held by the base class.
    std::unique_ptr<QYSettingsController> controller_;
    std::unique_ptr<QWidget> page_;
};

} // namespace

// The check boxes name the key that gives each modifier on this keyboard, whole.
TEST_F(HotkeysPage, ModifierBoxesNameTheKeysToPressHere) {
    start();
    // Each pair is the short text on the box and the full name in its tool tip.
    const std::pair<const char *, const char *> names[] = {{"⌃ Super", "⌃ Control（Super）"},
                                                           {"⌥ Alt", "⌥ Option（Alt）"},
                                                           {"⌘ Ctrl", "⌘ Command（Ctrl）"},
                                                           {"⇧ Shift", "⇧ Shift"}};
    for (int m = 0; m < 4; ++m) {
        QCheckBox *box = hotkeys().modifierBox(kStoreAll, m);
        EXPECT_EQ(box->text(), names[m].first);
        EXPECT_EQ(box->toolTip(), names[m].second);
        // A size hint wider than the box would mean that its text does not fit.
        EXPECT_LE(box->sizeHint().width(), box->width()) << names[m].first << " is cut off";
        if (m > 0) {
            EXPECT_LE(hotkeys().modifierBox(kStoreAll, m - 1)->geometry().right(), box->x()) << "overlap";
        }
    }
    EXPECT_EQ(hotkeys().modifierBox(kMenu, 0)->accessibleName(), "显示菜单 的 ⌃ Control（Super） 修饰键");
    EXPECT_EQ(LYBareMacKeyNames(LYShownTexts(page())), QStringList());
}

TEST_F(HotkeysPage, AppliedKeyIsRegisteredRunsItsActionOnTheNextTurnAndSurvivesARestart) {
    start();
    EXPECT_EQ(hotkeys().hotkeyStatus()->text(),
              "未设置的快捷键不会生效。若组合已被系统或其他应用占用，会保留原来的设置。");
    EXPECT_EQ(state(kRestoreAll), "未设置");

    apply(kRestoreAll, kR, kControl | kOption);
    const auto registration = hotKeys.registrationFor(kR, kControl | kOption);
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->hotKeyID, (LYHotKeyID{LYFourCharCode("QYhk"), 1}));
    EXPECT_EQ(registration->target, LYHotKeyTarget::Application);
    // Compares the whole object, so it also shows that the rows nobody applied wrote no entry.
    EXPECT_EQ(storedHotkeys(), (QJsonObject{{"restoreAll", entry(kR, kControl | kOption)}}));
    EXPECT_EQ(state(kRestoreAll), "已启用");
    EXPECT_EQ(hotkeys().hotkeyStatus()->text(),
              "快捷键已保存并启用。系统功能键可能还受键盘设置或 Fn 键影响。");
    EXPECT_EQ(changes, 1);

    // Calls the simulated system directly because press() would also run the queue and hide that
    // the action is still waiting.
    EXPECT_EQ(hotKeys.press(kR, kControl | kOption), LYNoErr);
    EXPECT_TRUE(actions.isEmpty()) << "the action runs after the event dispatch";
    dispatch().runUntilIdle();
    EXPECT_EQ(actions, QStringList{"restoreAll"});

    apply(kStoreAll, kS, kControl | kOption);
    apply(kMenu, kF5, 0);
    quit();
    // Destroying the controller must give back the registrations and the event handler too, or the
    // next start() would meet its own leftovers.
    EXPECT_TRUE(hotKeys.registrations().empty());
    EXPECT_EQ(hotKeys.handlerCount(LYHotKeyTarget::Application), 0);

    actions.clear();
    // No document is passed, so the three keys can only come from the file written before quit().
    start();
    EXPECT_EQ(hotKeys.registrations().size(), 3u);
    press(kS, kControl | kOption);
    press(kF5, 0);
    EXPECT_EQ(actions, (QStringList{"storeAll", "menu"}));
    EXPECT_EQ(hotkeys().keyPopUp(kStoreAll)->currentText(), "S");
    EXPECT_TRUE(hotkeys().modifierBox(kStoreAll, 0)->isChecked());
    EXPECT_FALSE(hotkeys().modifierBox(kStoreAll, 2)->isChecked());
    EXPECT_EQ(state(kMenu), "已启用");
}

TEST_F(HotkeysPage, RecorderRefusesWhatItCannotOffer) {
    start();
    const QString retained = "快捷键未修改：%1\n原快捷键继续保留。";
    const struct {
        const char *name;
        std::optional<quint32> key;
        quint32 modifiers;
        QString alert; // empty: accepted
    } cases[] = {
        {"no key chosen", std::nullopt, kControl, "请先选择一个按键；如需取消快捷键，请点击“清除”。"},
        {"letter alone", kA, 0, "字母和数字快捷键至少需要一个修饰键，避免影响正常输入。"},
        {"function key alone", kF5, 0, ""},
        {"letter with control", kA, kControl, ""},
        {"command W", kW, kCommand,
         retained.arg("⌘W（Ctrl+W）关闭窗口 是保留操作。请选择其他按键或增加修饰键。")},
        {"command M", 46, kCommand,
         retained.arg("⌘M（Ctrl+M）最小化窗口 是保留操作。请选择其他按键或增加修饰键。")},
        {"command Q", 12, kCommand,
         retained.arg("⌘Q（Ctrl+Q）退出应用 是保留操作。请选择其他按键或增加修饰键。")},
        {"option command W", kW, kOption | kCommand, ""},
    };
    for (const auto &c : cases) {
        // Clearing first means each case begins without a saved key. The alert count is taken
        // after it, so an alert from the clearing would not be counted.
        hotkeys().clearHotkey(kRestoreAll);
        const int before = int(alertTexts().size());
        apply(kRestoreAll, c.key, c.modifiers);
        if (c.alert.isEmpty()) {
            EXPECT_EQ(alertTexts().size(), before) << c.name;
            EXPECT_TRUE(hotkeys().isActive("restoreAll")) << c.name;
        } else {
            // value() gives an empty string when no alert was added, so a missing alert fails the
            // comparison instead of reading past the end of the list.
            EXPECT_EQ(alertTexts().value(before), c.alert) << c.name;
            EXPECT_FALSE(storedHotkeys().contains("restoreAll")) << c.name;
        }
    }
    // The three questions belong to the three accepted cases: F5 alone, control A and option
    // command W. The missing key and the letter alone are also refused without asking.
    EXPECT_EQ(conflictQuestions, 3) << "reserved combinations are not put to the other features";
}

TEST_F(HotkeysPage, CombinationTakenElsewhereKeepsTheSavedKeyWorking) {
    start();
    apply(kRestoreAll, kR, kControl | kOption);
    // Compared with the store after all three refusals, to show that none of them wrote anything.
    const QByteArray saved = storeBytes();

    apply(kRestoreAll, takenKey, takenModifiers);
    EXPECT_EQ(alertTexts().last(), "快捷键未修改：已分配给快速布局。\n原快捷键继续保留。");
    EXPECT_EQ(hotkeys().keyPopUp(kRestoreAll)->currentText(), "R") << "the row shows the saved key again";

    // Another layout action is named even when another feature also claims it.
    takenKey = kR;
    // Both sources of conflict now apply: restoreAll holds this combination and the callback
    // claims it as well. The alert must name the layout action.
    apply(kStoreAll, kR, kControl | kOption);
    EXPECT_EQ(alertTexts().last(), "快捷键未修改：此组合已分配给“恢复全部窗口”。\n原快捷键继续保留。");

    // This conflict shows up only when registering, since neither the layout actions nor the
    // callback know of it. The system's status is quoted in the alert.
    hotKeys.holdElsewhere(kS, kControl | kOption);
    apply(kRestoreAll, kS, kControl | kOption);
    EXPECT_EQ(
        alertTexts().last(),
        "快捷键注册失败（系统错误 -9878）。可能已被系统或其他应用占用；此组合没有保存，原快捷键继续保留。");

    EXPECT_EQ(storeBytes(), saved);
    // The original registration must have survived every attempt, not just its stored entry.
    EXPECT_EQ(press(kR, kControl | kOption), LYNoErr);
    EXPECT_EQ(actions, QStringList{"restoreAll"});
    EXPECT_EQ(state(kRestoreAll), "已启用");
}

TEST_F(HotkeysPage, ApplyingTheActiveCombinationAgainDoesNothing) {
    start();
    apply(kMenu, kF5, 0);
    // An unchanged call count shows that the active key is not released and registered anew, which
    // could lose it in between.
    const int registerCalls = hotKeys.registerCalls();
    apply(kMenu, kF5, 0);
    EXPECT_EQ(hotKeys.registerCalls(), registerCalls);
    EXPECT_TRUE(alertTexts().isEmpty());
    EXPECT_EQ(changes, 1);
}

TEST_F(HotkeysPage, FailedSaveUndoesTheNewRegistrationAndKeepsTheOldKey) {
    start();
    apply(kRestoreAll, kR, kControl | kOption);
    const QByteArray saved = storeBytes();
    const QJsonObject settings = engine().settings();
    {
        // Half the size of the present store is too little for the new one, so the write fails.
        // The limit ends with the block, before the file is read and the keys are pressed.
        FileSizeLimit full(saved.size() / 2);
        apply(kRestoreAll, kS, kControl | kOption);
    }
    EXPECT_TRUE(alertTexts().last().startsWith("快捷键未保存：")) << alertTexts().last().toStdString();
    EXPECT_EQ(storeBytes(), saved);
    // The engine's memory must go back as well, or a later save would write the combination that
    // was reported as not saved.
    EXPECT_EQ(engine().settings(), settings);
    EXPECT_EQ(press(kS, kControl | kOption), std::nullopt) << "the new combination does not work";
    EXPECT_EQ(press(kR, kControl | kOption), LYNoErr);
    EXPECT_EQ(actions, QStringList{"restoreAll"});
    // A refused conflict puts the saved key back in the row, but a failed write leaves the choice,
    // so it can be applied again. The state label still speaks of the active key R.
    EXPECT_EQ(hotkeys().keyPopUp(kRestoreAll)->currentText(), "S") << "the row keeps the chosen combination";
    EXPECT_EQ(state(kRestoreAll), "已启用");
}

TEST_F(HotkeysPage, ClearingRemovesTheKeyOnlyOnceTheWriteSucceeded) {
    start(documentWithHotkeys({{"menu", entry(kF5, 0)}, {"restoreAll", entry(kR, kControl)}}));
    {
        // Ten bytes cannot hold the document, so the clearing fails and both the registration and
        // the entry in memory must remain.
        FileSizeLimit full(10);
        hotkeys().clearHotkey(kRestoreAll);
    }
    EXPECT_TRUE(alertTexts().last().startsWith("快捷键未清除：")) << alertTexts().last().toStdString();
    EXPECT_TRUE(hotKeys.registrationFor(kR, kControl));
    EXPECT_TRUE(engine().settings().value("hotkeys").toObject().contains("restoreAll"));

    // Changed in memory without saving. Clearing a key must not carry this unrelated value into
    // the file, which still says true afterwards.
    engine().settings().insert("showStatusItem", false);
    hotkeys().clearHotkey(kMenu);
    EXPECT_EQ(storedHotkeys(), (QJsonObject{{"restoreAll", entry(kR, kControl)}}));
    EXPECT_EQ(storedSettings().value("showStatusItem"), QJsonValue(true));
    EXPECT_FALSE(hotKeys.registrationFor(kF5, 0));
    EXPECT_EQ(state(kMenu), "未设置");
    // The rows are 0 to 2, so row 3 is ignored. The one change counted is the clearing of the menu
    // key; the failed clearing does not count.
    hotkeys().clearHotkey(3);
    EXPECT_EQ(changes, 1);
}

TEST_F(HotkeysPage, ReloadKeepsEntriesItCannotRegisterAndSaysWhy) {
    // Must come before start(), which already tries to register the saved keys.
    hotKeys.holdElsewhere(kF5, 0);
    // Each entry fails for its own reason: an unsupported key code, a reserved combination, and
    // one held elsewhere.
    const QJsonObject saved{
        {"restoreAll", entry(50, kCommand)}, {"storeAll", entry(kW, kCommand)}, {"menu", entry(kF5, 0)}};
    start(documentWithHotkeys(saved));
    // One line per failed action, in row order.
    const QString reasons = "恢复全部窗口：快捷键取值不受支持。\n"
                            "保存全部应用布局：⌘W（Ctrl+W）关闭窗口 为保留操作，未启用此组合。\n"
                            "显示菜单：注册失败（系统错误 -9878），可能被其他应用或系统占用。";
    EXPECT_EQ(hotkeys().registrationErrors(), reasons);
    EXPECT_EQ(hotkeys().hotkeyStatus()->text(), reasons);
    for (int row : {kRestoreAll, kStoreAll, kMenu})
        EXPECT_EQ(state(row), "未生效");
    EXPECT_TRUE(hotKeys.registrations().empty());

    // Applying the saved combination again retries it.
    hotKeys.releaseElsewhere(kF5, 0);
    // The combination equals the saved one but is not active, so applying it is not skipped as it
    // is for an active key.
    apply(kMenu, kF5, 0);
    EXPECT_EQ(state(kMenu), "已启用");
    EXPECT_EQ(storedHotkeys().value("restoreAll"), entry(50, kCommand)) << "never changed by a reload";

    // Two kinds of failure are told apart: data of the wrong shape or type is invalid, while
    // well-formed numbers that the page would not accept are unsupported.
    const struct {
        const char *name;
        QJsonValue entry;
        QString reason;
    } inMemory[] = {
        {"not an object", 7, "恢复全部窗口：保存的快捷键数据无效。"},
        {"key code as text", QJsonObject{{"keyCode", "15"}, {"modifiers", 256}},
         "恢复全部窗口：保存的快捷键数据无效。"},
        {"modifier not offered", entry(kR, kCommand | 1), "恢复全部窗口：快捷键取值不受支持。"},
        {"letter alone", entry(kR, 0), "恢复全部窗口：快捷键取值不受支持。"},
    };
    for (const auto &c : inMemory) {
        // Only the engine's memory is changed, which shows that a reload reads from there and not
        // from the file.
        engine().settings().insert("hotkeys", QJsonObject{{"restoreAll", c.entry}});
        hotkeys().reloadHotkeys();
        EXPECT_EQ(hotkeys().registrationErrors(), c.reason) << c.name;
    }
    engine().settings().insert("hotkeys", QJsonObject{});
    hotkeys().reloadHotkeys();
    EXPECT_EQ(hotkeys().hotkeyStatus()->text(), "默认不设置快捷键。只有点击“应用”并成功注册后才会保存。");
}

TEST_F(HotkeysPage, HandlerLeavesOtherSignaturesAndIdentitiesToTheNextHandler) {
    start();
    // The IDs in use are 1 to 3, so 0 and 4 test both edges. An event without an ID and one with
    // another signature must be passed on too.
    const struct {
        std::optional<LYHotKeyID> id;
        LYOSStatus status;
    } cases[] = {
        {std::nullopt, LYEventNotHandledErr},
        {LYHotKeyID{LYFourCharCode("LYAp"), 1}, LYEventNotHandledErr},
        {LYHotKeyID{LYFourCharCode("QYhk"), 0}, LYEventNotHandledErr},
        {LYHotKeyID{LYFourCharCode("QYhk"), 4}, LYEventNotHandledErr},
        {LYHotKeyID{LYFourCharCode("QYhk"), 3}, LYNoErr},
    };
    for (const auto &c : cases) {
        LYHotKeyEvent event;
        event.hotKeyID = c.id;
        // Sends the event straight to the handler. No key is registered in this test, so ID 3
        // shows that the action follows from the ID alone.
        EXPECT_EQ(hotKeys.send(LYHotKeyTarget::Application, event), c.status);
    }
    dispatch().runUntilIdle();
    EXPECT_EQ(actions, QStringList{"menu"});
}

TEST_F(HotkeysPage, WithoutAHandlerNothingRegisters) {
    // Must come before start(), where the handler is installed.
    hotKeys.setInstallStatus(LYEventInternalErr);
    start(documentWithHotkeys({{"menu", entry(kF5, 0)}}));
    EXPECT_EQ(
        hotkeys().registrationErrors(),
        "全局快捷键事件处理器不可用。\n显示菜单：注册失败（系统错误 -9868），可能被其他应用或系统占用。");
    // Applying later meets the same status as the reload did, and the combination is not saved.
    apply(kRestoreAll, kR, kControl);
    EXPECT_EQ(
        alertTexts().last(),
        "快捷键注册失败（系统错误 -9868）。可能已被系统或其他应用占用；此组合没有保存，原快捷键继续保留。");
    EXPECT_TRUE(hotKeys.registrations().empty());
}
