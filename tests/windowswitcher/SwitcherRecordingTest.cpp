/*
 * Checks how a key press becomes a recorded shortcut, first as a pure decision and then through a
 * running switcher. The table test gives WSRecordKey the default settings and compares its
 * verdict, alert text and resulting settings. The fixture tests write a settings file, start the
 * switcher on a simulated desktop, click a button on the settings page and send key events.
 * Results are read back from the file, the button texts, the alerts and the two callbacks.
 * launch() has to run before the other helpers that reach the switcher or its page, because they
 * dereference the pointer it fills.
 */
#include "base/LYPaths.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimEvents.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"
#include "windowswitcher/LYWindowSwitcher.h"
#include "windowswitcher/LYWindowSwitcherPage.h"
#include "windowswitcher/WSDocument.h"
#include "windowswitcher/WSRecordKey.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

constexpr quint16 Tab = 48, A = 0, W = 13, Delete = 51, Escape = 53;
constexpr quint64 Command = LYEventFlagCommand, Shift = LYEventFlagShift, Option = LYEventFlagOption;

// The flags go in as a double because JSON numbers are doubles. Flag bits this low are held
// exactly, so comparing with stored settings is reliable.
QJsonObject key(int code, quint64 modifiers) {
    return {{"key", code}, {"modifiers", double(modifiers)}};
}

// Option-A is the app switcher's.
std::optional<QString> appSwitcherUses(quint32 keyCode, quint32 carbonModifiers) {
    // 2048 is Carbon's Option bit, not LYEventFlagOption. The recorder is given event flags, so it
    // has to translate them before it asks; the "another feature's" case fails if it passes them
    // on unchanged.
    if (keyCode == A && carbonModifiers == 2048)
        return QStringLiteral("应用切换");
    return std::nullopt;
}

TEST(WSRecordKeyTest, WhatAKeyDoesToTheShortcutBeingRecorded) {
    const QJsonObject defaults = WSDefaultSettings(); // ⌘Tab, ⌘`; ⌘W close, ⌘M minimize, ⌘Q quitApp
    // Builds the settings a successful recording should leave. "bindings.close" splits into group
    // "bindings" and name "close", and Undefined removes that entry. A path without a dot, such as
    // "all", names a trigger.
    const auto with = [&](const QString &path, const QJsonValue &value) {
        QJsonObject settings = defaults;
        const QString group = path.section('.', 0, 0), name = path.section('.', 1);
        if (name.isEmpty()) {
            QJsonObject trigger = settings.value(group).toObject();
            // Only these two fields are replaced, so the trigger's other fields, such as "live",
            // must survive a recording for the comparison to hold.
            trigger["key"] = value.toObject().value("key");
            trigger["modifiers"] = value.toObject().value("modifiers");
            settings[group] = trigger;
            return settings;
        }
        QJsonObject bindings = settings.value(group).toObject();
        if (value.isUndefined())
            bindings.remove(name);
        else
            bindings[name] = value;
        settings[group] = bindings;
        return settings;
    };
    const QString used = QStringLiteral("此按键已用于另一个窗口操作。");
    const QString same = QStringLiteral("两种窗口切换不能使用相同快捷键。");
    // Save and Clear cases expect a full settings object, Refuse cases an alert text, and Beep
    // cases neither. ⇧⌘Tab is refused for "current" because Shift reverses the other trigger,
    // ⌘Tab. Recording ⌘W again for "bindings.close" must be a Save, so the search for duplicates
    // has to skip the binding being recorded.
    const struct {
        const char *name;
        QString path;
        quint16 keyCode;
        quint64 flags;
        WSRecording expected;
    } cases[] = {
        {"Esc ends it", "all", Escape, 0, {}},
        {"Delete keeps a trigger", "all", Delete, 0, {}},
        {"Delete clears a binding",
         "bindings.close",
         Delete,
         Command,
         {WSRecording::Clear, {}, with("bindings.close", QJsonValue::Undefined)}},
        {"Shift alone is no trigger", "all", Tab, Shift, {WSRecording::Beep, {}, {}}},
        {"nor is a bare key", "current", Tab, 0, {WSRecording::Beep, {}, {}}},
        {"a bare key is a binding",
         "bindings.next",
         W,
         0,
         {WSRecording::Save, {}, with("bindings.next", key(W, 0))}},
        {"another binding's key", "bindings.minimize", W, Command, {WSRecording::Refuse, used, {}}},
        {"a binding's own key again",
         "bindings.close",
         W,
         Command,
         {WSRecording::Save, {}, with("bindings.close", key(W, Command))}},
        {"the other trigger's", "current", Tab, Command, {WSRecording::Refuse, same, {}}},
        {"the other trigger's reverse", "current", Tab, Command | Shift, {WSRecording::Refuse, same, {}}},
        {"another feature's",
         "all",
         A,
         Option,
         {WSRecording::Refuse, QStringLiteral("该快捷键已用于：应用切换"), {}}},
        {"a new trigger keeps its other keys",
         "all",
         Tab,
         Option,
         {WSRecording::Save, {}, with("all", key(Tab, Option))}},
    };
    // Each case starts from the same defaults, so no outcome depends on an earlier row.
    for (const auto &c : cases) {
        const WSRecording outcome = WSRecordKey(defaults, c.path, c.keyCode, c.flags, appSwitcherUses);
        EXPECT_EQ(outcome.kind, c.expected.kind) << c.name;
        EXPECT_EQ(outcome.alert, c.expected.alert) << c.name;
        EXPECT_EQ(outcome.settings, c.expected.settings) << c.name;
    }
}

// Registers nothing; remembers whether the triggers were to be registered.
class RecordedHotkeys : public LYWindowHotkeys {
  public:
    // Keeps a reference to the caller's flag, which must therefore outlive this object.
    explicit RecordedHotkeys(bool &available) : available_(available) {}
    // The last call wins. stop() leaves the flag alone, so when it turns from true to false, that
    // came through here.
    void configure(const QJsonObject &, bool available) override { available_ = available; }
    bool ownsKey(quint16, quint64) const override { return false; }
    void stop() override {}

  private:
    bool &available_;
};

// The switcher, started, with its settings page in a window; keys come as
// the event hub hands them over.
class SwitcherRecordingTest : public LYTestFixture {
  protected:
    SwitcherRecordingTest() { desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)}); }
    // Members are destroyed in reverse order, so visibility and registered would go before the
    // switcher, whose callback and hot keys write to them. Resetting it here ends those writes
    // while both still exist.
    ~SwitcherRecordingTest() override { switcher.reset(); }

    // The file is written before the switcher is made on its path, and the callbacks are set
    // before start() so that they also cover the start itself. The default settings are disabled,
    // which is why "enabled" is set explicitly.
    void launch(bool enabled = true) {
        QJsonObject settings = WSDefaultSettings();
        settings["enabled"] = enabled;
        LYWriteTestFile(path(), QJsonDocument(settings).toJson());
        LYWindowSwitcher::Parts parts;
        parts.makeHotkeys = [this] { return std::make_unique<RecordedHotkeys>(registered); };
        switcher = std::make_unique<LYWindowSwitcher>(path(), std::move(parts));
        switcher->shortcutConflict = appSwitcherUses;
        switcher->onVisibilityChanged = [this](bool visible) { visibility << visible; };
        switcher->start();
        dispatch().runUntilIdle();
        host.resize(700, 500);
        page().embeddedViewForWindow(&host)->setParent(&host);
    }
    static QString path() { return LYDataFile(LYWindowSwitcherFileName); }
    LYWindowSwitcherPage &page() { return switcher->settingsPage(); }
    // Null if the path has no control or the control is not a push button.
    QPushButton *button(const QString &settingsPath) {
        return qobject_cast<QPushButton *>(page().control(settingsPath));
    }
    // Sends only the key down; the result tells whether the switcher took the event.
    bool press(quint16 code, quint64 flags) {
        return switcher->handleGlobalEvent(SimKeyDown(code, flags), LYEventKeyDown);
    }
    // Reads the file afresh on each call, so it shows what was really saved. A missing key comes
    // back as Undefined.
    QJsonValue stored(const QString &group, const QString &name = {}) {
        const QJsonObject file = QJsonDocument::fromJson(LYReadTestFile(path())).object();
        const QJsonValue value = file.value(group);
        return name.isEmpty() ? value : value.toObject().value(name);
    }
    QStringList alerts() {
        QStringList texts;
        for (const LYAlert &alert : desktop().alerts().shownAlerts())
            texts << alert.detail;
        return texts;
    }

    QWidget host;
    std::unique_ptr<LYWindowSwitcher> switcher;
    bool registered = false;
    QList<bool> visibility;
};

TEST_F(SwitcherRecordingTest, ATriggerRecordedFromThePageIsSavedAndTheHotKeysComeBack) {
    launch();
    // Without this, the later check that recording takes the hot keys down could pass without
    // their ever having been up.
    ASSERT_TRUE(registered);
    button("all")->click();
    EXPECT_EQ(switcher->recordPath(), "all");
    EXPECT_FALSE(registered) << "even the current trigger reaches the recorder";
    EXPECT_TRUE(switcher->interactionActive());
    // value() yields false for an empty list, so a callback that never ran fails the check, where
    // last() would be invalid.
    EXPECT_EQ(visibility.value(visibility.size() - 1), true) << "a recording holds the overlay";

    EXPECT_TRUE(press(Tab, Shift)) << "Shift alone: a beep, and the recording goes on";
    EXPECT_EQ(desktop().alerts().beeps(), 1);
    EXPECT_EQ(switcher->recordPath(), "all");

    EXPECT_TRUE(press(Tab, Option));
    EXPECT_TRUE(switcher->handleGlobalEvent(SimKeyUp(Tab, Option), LYEventKeyUp)) << "its key up too";
    EXPECT_EQ(stored("all", "modifiers").toDouble(), double(Option));
    EXPECT_TRUE(stored("all", "live").isBool()) << "the trigger's other keys stay";
    EXPECT_TRUE(switcher->recordPath().isEmpty());
    EXPECT_TRUE(page().recordPath().isEmpty());
    EXPECT_EQ(button("all")->text(), "⌥Tab（Alt+Tab）");
    EXPECT_TRUE(registered);
    EXPECT_FALSE(switcher->interactionActive());
    EXPECT_EQ(visibility.last(), false);
}

TEST_F(SwitcherRecordingTest, RefusedKeysAlertAndEscapeAndDeleteEndTheRecording) {
    launch();
    button("bindings.minimize")->click();
    // ⌘W differs from the beep cases: a key that belongs to something else ends the recording,
    // while an unusable one leaves it open for another try.
    EXPECT_TRUE(press(W, Command)); // close's
    EXPECT_EQ(alerts(), QStringList{"此按键已用于另一个窗口操作。"});
    EXPECT_TRUE(switcher->recordPath().isEmpty()) << "the alert ended it";
    EXPECT_EQ(stored("bindings", "minimize"), key(46, Command));
    EXPECT_EQ(button("bindings.minimize")->text(), "⌘M（Ctrl+M）");

    button("all")->click();
    EXPECT_TRUE(switcher->handleLocalKey(SimKeyDown(Escape, 0))) << "from the page's own window";
    EXPECT_TRUE(switcher->recordPath().isEmpty());
    EXPECT_EQ(button("all")->text(), "⌘Tab（Ctrl+Tab）");

    button("bindings.close")->click();
    // Delete needs no modifier to clear a binding. The entry disappears from the file and the
    // button goes back to its prompt text.
    EXPECT_TRUE(press(Delete, 0));
    EXPECT_FALSE(stored("bindings").toObject().contains("close"));
    EXPECT_EQ(button("bindings.close")->text(), "录制快捷键");
    EXPECT_TRUE(page().recordPath().isEmpty());
}

TEST_F(SwitcherRecordingTest, ThePageShowsTheScreenRecordingPermissionAsItChanges) {
    launch();
    const auto status = [this] { return page().root()->findChild<QLabel *>("permissionStatus")->text(); };
    EXPECT_EQ(status(), "已允许窗口缩略图预览");
    desktop().setScreenRecordingPermitted(false);
    // Changing the permission does not update the label by itself in this test; simulated time has
    // to pass the health interval first.
    dispatch().advance(LYWindowSwitcher::HealthInterval);
    EXPECT_EQ(status(), "尚未允许屏幕录制：目前只显示图标与标题");
}

// The status menu's toggle, as the page's checkbox: no save while a trigger is taken.
TEST_F(SwitcherRecordingTest, EnablingIsRefusedWhileATriggerIsAnotherFeaturesShortcut) {
    launch(false);
    // 256 is Carbon's Command bit, so this claims ⌘Tab, the default trigger for all windows.
    switcher->shortcutConflict = [](quint32 keyCode, quint32 modifiers) -> std::optional<QString> {
        return keyCode == Tab && modifiers == 256 ? std::optional<QString>("应用切换") : std::nullopt;
    };
    // Comparing raw bytes also catches a save that changes only the layout of the file.
    const QByteArray before = LYReadTestFile(path());
    switcher->toggleEnabled();
    EXPECT_EQ(alerts(), QStringList{"⌘Tab（Ctrl+Tab） 快捷键与“应用切换”冲突，请先修改窗口切换快捷键。"});
    EXPECT_FALSE(switcher->isEnabled());
    EXPECT_EQ(LYReadTestFile(path()), before);

    // With no conflict callback set, the same toggle goes through and is saved.
    switcher->shortcutConflict = nullptr;
    switcher->toggleEnabled();
    EXPECT_TRUE(switcher->isEnabled());
    EXPECT_EQ(stored("enabled"), QJsonValue(true));
}

} // namespace
