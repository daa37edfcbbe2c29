/*
 * Drives the window switcher's settings page through its widgets and checks what reaches the
 * store, the settings file and the page itself. The fixture builds a store, then a page on it,
 * with session callbacks that just count or record, and tests find a widget by its settings path,
 * such as "all.screen". A change can rebuild the page, so widgets are looked up again after an
 * action instead of being kept. Settings that a test needs from the start must be on disk before
 * makePage() creates the store.
 */
#include "base/LYPaths.h"
#include "base/QYIsolatedName.h"
#include "platform/InputEvent.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimWorkspace.h"
#include "support/LYBareKeyNames.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"
#include "windowswitcher/LYWindowSwitcherPage.h"
#include "windowswitcher/LYWindowSwitcherStore.h"
#include "windowswitcher/WSDocument.h"
#include "windowswitcher/WSShortcut.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <optional>

namespace {

// QJsonValue has no constructor for quint64, so the flags go in as a double, which holds whole
// numbers exactly up to 2^53.
QJsonObject key(int code, quint64 modifiers) {
    return {{"key", code}, {"modifiers", double(modifiers)}};
}

// With match 2 the title is taken as a regular expression: "x.*" is listed that way below, and
// "([" is refused.
QJsonObject rule(const QString &bundleID, const QString &title, int match = 0) {
    return {{"bundleID", bundleID}, {"title", title}, {"match", match}};
}

} // namespace

// The Mac glyphs come first, then the same shortcut in brackets under other names, where Command
// reads Ctrl and Control reads Super. Without modifiers the bracket is left out, so key 46 is just
// "M". A null descriptor gives the recording prompt, and a code without a name shows its number,
// as 99 does.
TEST(WSShortcutTest, GlyphsInTheirOrderThenTheKeyName) {
    const quint64 all = LYEventFlagControl | LYEventFlagOption | LYEventFlagShift | LYEventFlagCommand;
    const struct {
        QJsonValue descriptor;
        QString text;
    } cases[] = {
        {QJsonValue(), "录制快捷键"},
        {key(48, all), "⌃⌥⇧⌘Tab（Super+Alt+Shift+Ctrl+Tab）"},
        {key(46, 0), "M"},
        {key(22, LYEventFlagCommand), "⌘6（Ctrl+6）"},
        {key(99, LYEventFlagOption), "⌥键 99（Alt+键 99）"},
        {key(49, LYEventFlagCommand | LYEventFlagFunction), "⌘fn Space（Ctrl+Fn+Space）"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WSShortcut(c.descriptor), c.text) << c.text.toStdString();
}

class WindowSwitcherPageTest : public LYTestFixture {
  protected:
    WindowSwitcherPageTest() { makePage(); }

    void makePage() {
        // The page was built on the store that emplace() is about to destroy, so it has to go
        // first.
        page.reset();
        store.emplace();
        // The lambda looks at page when it is called, not when it is installed, so it can be set
        // before the page is emplaced below.
        store->onWillAlert = [this] { page->cancel(); };
        LYWindowSwitcherPage::Session session{
            .cancel = [this] { ++cancels; },
            .showAll = [this] { ++shown; },
            .previewPermissionGranted = [] { return false; },
            .recordPathChanged = [this](const QString &path) { recordings << path; },
            .shortcutConflict = [this](quint32 keyCode, quint32 modifiers) -> std::optional<QString> {
                // Both values must match, so the same key with other modifiers counts as free.
                if (keyCode == conflictKey && modifiers == 256)
                    return QStringLiteral("应用切换");
                return std::nullopt;
            },
        };
        page.emplace(*store, std::move(session));
        // Fixed sizes give the same layout on each run; the scroll test needs content at least 300
        // pixels taller than this view.
        host.resize(700, 500);
        page->embeddedViewForWindow(&host)->setParent(&host);
        page->root()->resize(700, 500);
    }

    // Writes the settings before the store reads them.
    void start(const QJsonObject &settings) {
        LYWriteTestFile(LYDataFile(LYWindowSwitcherFileName), QJsonDocument(settings).toJson());
        makePage();
    }

    // A widget of another type gives null here instead of a bad cast.
    template <typename T> T *control(const QString &path) { return qobject_cast<T *>(page->control(path)); }
    QByteArray file() { return LYReadTestFile(LYDataFile(LYWindowSwitcherFileName)); }
    // findChildren searches the whole tree, so labels inside nested rows are found too.
    QStringList labels() {
        QStringList texts;
        for (QLabel *label : page->root()->widget()->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    }
    // The list grows during a test: two refusals leave the same text twice.
    QStringList alerts() {
        QStringList texts;
        for (const LYAlert &alert : desktop().alerts().shownAlerts())
            texts << alert.detail;
        return texts;
    }
    void choose(const QString &path, int index) {
        QComboBox *popup = control<QComboBox>(path);
        // A failed ASSERT returns from choose() only; the calling test goes on.
        ASSERT_NE(popup, nullptr) << path.toStdString();
        popup->setCurrentIndex(index);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal has to
        // be sent by hand.
        emit popup->activated(index);
    }

    // Members are destroyed in reverse order: the page goes before the store it was given and
    // before the host its view sits in.
    QWidget host;
    std::optional<LYWindowSwitcherStore> store;
    std::optional<LYWindowSwitcherPage> page;
    int cancels = 0;
    int shown = 0;
    // 0xFFFF means no conflict; a test puts a real key code here to make shortcutConflict answer.
    quint32 conflictKey = 0xFFFF;
    QStringList recordings;
};

// What is stored is the entry's value, not its index: index 1 of "swipeFingers" stores 3, and the
// mouse popups store strings.
TEST_F(WindowSwitcherPageTest, PopupsStoreTheirValueByKind) {
    const struct {
        QString path;
        int index;
        QJsonValue stored;
    } cases[] = {
        {"swipeFingers", 1, 3},      // "三指"
        {"all.screen", 2, 2},        // "原窗口所在屏幕"
        {"current.screen", 0, 0},    //
        {"mouse.right", 9, "next"},  // "选择下一个"
        {"mouse.middle", 0, "none"}, //
        {"gesture", 3, 3},           // "四指向上显示 / 向下隐藏"
    };
    for (const auto &c : cases) {
        choose(c.path, c.index);
        // A path has one or two parts: "gesture" is read at the top level, "all.screen" as the
        // field "screen" of the object "all".
        const QStringList parts = c.path.split('.');
        const QJsonValue value = parts.size() == 1
                                     ? store->config().value(parts[0])
                                     : store->config().value(parts[0]).toObject().value(parts[1]);
        EXPECT_EQ(value, c.stored) << c.path.toStdString();
        // The rebuilt page shows what was stored.
        EXPECT_EQ(control<QComboBox>(c.path)->currentIndex(), c.index) << c.path.toStdString();
    }
    // Comparing parsed objects leaves the file's layout and key order out of the check.
    EXPECT_EQ(QJsonDocument::fromJson(file()).object(), store->config());
}

TEST_F(WindowSwitcherPageTest, SliderCommitsOnceWhenLetGoAndTheRowShowsTheHeight) {
    int saves = 0;
    store->onApply = [&] { ++saves; };
    QSlider *slider = control<QSlider>("height");
    ASSERT_NE(slider, nullptr);
    // With the slider down, the moves to 150 and 201 count as a drag, which must save nothing;
    // letting go saves the last position once.
    slider->setSliderDown(true);
    slider->setSliderPosition(150);
    slider->setSliderPosition(201);
    EXPECT_EQ(saves, 0);
    slider->setSliderDown(false);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(store->config().value("height"), QJsonValue(201));
    EXPECT_TRUE(labels().contains("缩略图尺寸 · 201"));
}

TEST_F(WindowSwitcherPageTest, CheckboxesWriteRealBooleans) {
    control<QCheckBox>("keepSize")->click();
    // The raw text is searched, so a flag written as 1 or 0 would fail; the space after the colon
    // expects indented JSON.
    EXPECT_TRUE(file().contains("\"keepSize\": true"));
    EXPECT_TRUE(control<QCheckBox>("keepSize")->isChecked());
    control<QCheckBox>("keepSize")->click();
    EXPECT_TRUE(file().contains("\"keepSize\": false"));
    control<QCheckBox>("all.sticky")->click();
    EXPECT_EQ(store->config().value("all").toObject().value("sticky"), QJsonValue(true));
}

// The check box and toggleEnabled() must end in the same refusal: one alert each, the switcher
// still off and the box unticked again.
TEST_F(WindowSwitcherPageTest, EnablingRefusedWhileATriggerIsInUseAlsoFromTheMenu) {
    conflictKey = 48; // ⌘Tab
    const QString text = "⌘Tab（Ctrl+Tab） 快捷键与“应用切换”冲突，请先修改窗口切换快捷键。";
    control<QCheckBox>("enabled")->click();
    EXPECT_EQ(alerts(), QStringList{text});
    EXPECT_FALSE(store->isEnabled());
    EXPECT_FALSE(control<QCheckBox>("enabled")->isChecked());
    page->toggleEnabled();
    EXPECT_EQ(alerts(), QStringList({text, text}));
    EXPECT_FALSE(store->isEnabled());
    // A refused change writes nothing, so even after two attempts there is no file.
    EXPECT_FALSE(QFile::exists(LYDataFile(LYWindowSwitcherFileName)));

    // The same call succeeds once the conflict is gone, so a refusal leaves nothing behind that
    // blocks later tries.
    conflictKey = 0xFFFF;
    page->toggleEnabled();
    EXPECT_TRUE(store->isEnabled());
    EXPECT_TRUE(control<QCheckBox>("enabled")->isChecked());
}

TEST_F(WindowSwitcherPageTest, TurningOffEndsTheInteraction) {
    page->toggleEnabled();
    // Counted after enabling, so that only a cancel caused by switching off makes the difference
    // of one.
    const int before = cancels;
    control<QCheckBox>("enabled")->click();
    EXPECT_FALSE(store->isEnabled());
    EXPECT_EQ(cancels, before + 1);
}

TEST_F(WindowSwitcherPageTest, RulesAreListedAndRemovedByIndex) {
    QJsonObject settings = WSDefaultSettings();
    settings["exclusions"] = QJsonArray{rule("com.a", ""), rule("com.b", "Draft"), rule("com.c", "x.*", 2)};
    start(settings);
    EXPECT_TRUE(labels().contains(QYIsolatedName("com.a") + " · 所有窗口"));
    EXPECT_TRUE(labels().contains(QYIsolatedName("com.b") + " · Draft"));
    // The path ends in the rule's index. Taking out the middle one of three must leave com.a and
    // com.c in order, with their match values.
    control<QPushButton>("exclusions.1")->click();
    EXPECT_EQ(store->config().value("exclusions"), QJsonArray({rule("com.a", ""), rule("com.c", "x.*", 2)}));
    EXPECT_FALSE(labels().contains(QYIsolatedName("com.b") + " · Draft"));
}

TEST_F(WindowSwitcherPageTest, AddingARuleChecksOnlyANonEmptyPattern) {
    // Zeta starts before Alpha, yet Alpha must be offered first, and the accessory application not
    // at all.
    desktop().launchApplication({.bundleID = "com.zeta", .name = "Zeta"});
    desktop().launchApplication({.bundleID = "com.alpha", .name = "Alpha"});
    desktop().launchApplication(
        {.bundleID = "com.agent", .name = "Agent", .activationPolicy = LYActivationPolicy::Accessory});
    QStringList offered;
    const auto fill = [&](const QString &title, int match) {
        // title and match are captured by value because the hook runs after fill() has returned,
        // when its parameters are gone.
        desktop().alerts().onShowAlert = [&, title, match](const LYAlert &alert) {
            // An alert without an accessory view has no form to fill in.
            if (!alert.accessoryView)
                return;
            auto *apps = alert.accessoryView->findChild<QComboBox *>("application");
            offered.clear();
            for (int i = 0; i < apps->count(); ++i)
                offered << apps->itemText(i);
            apps->setCurrentIndex(1); // Zeta
            alert.accessoryView->findChild<QLineEdit *>("title")->setText(title);
            alert.accessoryView->findChild<QComboBox *>("match")->setCurrentIndex(match);
        };
        // The answer is set before addRule() is called, which then finds the form filled in and
        // confirmed.
        desktop().alerts().answerNextAlert(0);
    };
    // Match 2 with an empty title is accepted, since there is no pattern to check.
    fill("", 2);
    page->addRule();
    EXPECT_EQ(offered, QStringList({"Alpha", "Zeta"}));
    EXPECT_EQ(store->config().value("exclusions"), QJsonArray{rule("com.zeta", "", 2)});

    fill("([", 2);
    page->addRule();
    EXPECT_EQ(alerts().last(), "正则表达式无效，未添加规则。");
    EXPECT_EQ(store->config().value("exclusions").toArray().size(), 1);

    // The hook from the last fill() still types the broken pattern, but a cancelled form adds
    // nothing.
    desktop().alerts().answerNextAlert(1); // "取消"
    page->addRule();
    EXPECT_EQ(store->config().value("exclusions").toArray().size(), 1);
}

// One path records at a time. Clicking the second button ends the first recording, and the alert
// ends the second, so the callback sees "all", "", "bindings.next", "", where an empty path marks
// an end.
TEST_F(WindowSwitcherPageTest, RecordingShowsThePromptOnOneButtonUntilAnAlert) {
    control<QPushButton>("all")->click();
    EXPECT_EQ(control<QPushButton>("all")->text(), LYWindowSwitcherPage::kRecordingTitle);
    control<QPushButton>("bindings.next")->click();
    EXPECT_EQ(control<QPushButton>("all")->text(), "⌘Tab（Ctrl+Tab）");
    EXPECT_EQ(control<QPushButton>("bindings.next")->text(), LYWindowSwitcherPage::kRecordingTitle);
    EXPECT_EQ(control<QPushButton>("bindings.close")->text(), "⌘W（Ctrl+W）");
    EXPECT_EQ(LYBareMacKeyNames(LYShownTexts(page->root())), QStringList()) << "the hint to press Delete too";
    page->alert("x");
    EXPECT_TRUE(page->recordPath().isEmpty());
    // This action has no shortcut yet, so its button goes back to the text for an unset one,
    // unlike "all", which showed ⌘Tab again.
    EXPECT_EQ(control<QPushButton>("bindings.next")->text(), "录制快捷键");
    EXPECT_EQ(recordings, QStringList({"all", "", "bindings.next", ""}));
}

TEST_F(WindowSwitcherPageTest, RebuildKeepsTheScrollPosition) {
    QScrollBar *bar = page->root()->verticalScrollBar();
    // setValue clamps to the maximum, so with a shorter page the bar would never reach 300.
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(300);
    control<QCheckBox>("dark")->click();
    EXPECT_EQ(page->root()->verticalScrollBar()->value(), 300);
}

TEST_F(WindowSwitcherPageTest, UnreadableFileShowsTheRedLineAndEveryChangeIsRefused) {
    LYWriteTestFile(LYDataFile(LYWindowSwitcherFileName), "{broken");
    // The store made by the constructor had read no broken file; a new one has to load it.
    makePage();
    EXPECT_NE(page->control("writeBlocked"), nullptr);
    control<QCheckBox>("dark")->click();
    EXPECT_EQ(alerts(), QStringList{"设置格式无效，未更改原文件。"});
    EXPECT_EQ(file(), "{broken");
    // The box follows the store's value, not the click, once the change is refused.
    EXPECT_FALSE(control<QCheckBox>("dark")->isChecked());
}
