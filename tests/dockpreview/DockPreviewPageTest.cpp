/*
 * Drives the preview settings page through its widgets and checks the JSON file, the store's
 * config and what the page then shows. A change goes from the widget through the page to the
 * store, which writes the file or refuses with an alert; the page is rebuilt either way, so
 * controls are looked up again by key path instead of being kept. Callbacks wired in makePage
 * count saves, closed previews and enabled switches. A given file has to be written before a new
 * store reads it, as start() does. The desktop, its panels and the players are simulated.
 */
#include "base/LYPaths.h"
#include "base/QYIsolatedName.h"
#include "dockpreview/DPDocument.h"
#include "dockpreview/LYDockMedia.h"
#include "dockpreview/LYDockPreviewPage.h"
#include "dockpreview/LYDockPreviewStore.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimAutomation.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimSession.h"
#include "platform/sim/SimWorkspace.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"
#include "ui/QYStepSlider.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <optional>

namespace {

// The page on a store of "dock-preview.json", in a window of its own, with a
// media backend on the simulated players behind "允许控制音乐或 Spotify…".
class DockPreviewPageTest : public LYTestFixture {
  protected:
    static inline const QString MediaQueue = QStringLiteral("local.lanye.dock-media.read");

    DockPreviewPageTest() { makePage(); }

    // Calling this again acts like a restart on the same file. The old page goes first, because it
    // was built on the store that is about to be replaced. The callbacks belong to the new store
    // and page and have to be set anew. The counters are not reset, so they add up over several
    // calls within one test.
    void makePage() {
        page.reset();
        store.emplace();
        store->onApply = [this] { ++saves; };
        LYDockPreviewPage::Preview preview{
            .cancel = [this] { ++cancels; },
            .enabledChanged = [this](bool enabled) { enabledChanges << enabled; },
            .previewPermissionGranted = [this] { return permission; },
            .requestAutomation =
                [this](const QString &bundleID, LYDockMedia::AutomationCompletion completion) {
                    media.requestAutomationForBundleID(bundleID, std::move(completion));
                },
        };
        page.emplace(*store, std::move(preview));
        // An alert from the store closes the preview by way of the page, so it also raises
        // `cancels`. Both lambdas dereference `page`, so they may be set only once it holds a page
        // again.
        store->onWillAlert = [this] { page->cancel(); };
        store->alertWindow = [this] { return page->sheetWindow(); };
        host.resize(760, 600);
        page->embeddedViewForWindow(&host)->setParent(&host);
        page->root()->resize(760, 600);
    }

    // Writes the file before the store reads it.
    void start(const QByteArray &bytes) {
        // The constructor has already built a page without these bytes, so a second store has to
        // be made to read them.
        LYWriteTestFile(path(), bytes);
        makePage();
    }
    // QJsonObject keeps its keys sorted, so equal settings give equal bytes and tests can compare
    // whole files.
    static QByteArray text(const QJsonObject &settings) { return QJsonDocument(settings).toJson(); }
    static QString path() { return LYDataFile(LYDockPreviewFileName); }
    QByteArray file() { return LYReadTestFile(path()); }

    // Gives null for an unknown path and also for a control of another type. A pointer from here
    // is good until the next change rebuilds the page.
    template <typename T> T *control(const QString &path) { return qobject_cast<T *>(page->control(path)); }
    QStringList labels() {
        QStringList texts;
        for (QLabel *label : page->root()->widget()->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    }
    QStringList alerts() { return desktop().alerts().shownDetails(); }

    // What the user does to a control, as the control reports it.
    void click(const QString &path) {
        // ASSERT_NE leaves this helper and not the calling test: a missing control is reported
        // with its path, and the test goes on.
        QCheckBox *box = control<QCheckBox>(path);
        ASSERT_NE(box, nullptr) << path.toStdString();
        box->click();
    }
    void choose(const QString &path, int index) {
        QComboBox *popup = control<QComboBox>(path);
        ASSERT_NE(popup, nullptr) << path.toStdString();
        // Qt sends activated for a user's choice but not for setCurrentIndex, so the test emits it
        // by hand. The page may replace the pop-up in answer, so nothing touches it afterwards.
        popup->setCurrentIndex(index);
        emit popup->activated(index);
    }
    void release(const QString &path, int position) {
        QYStepSlider *slider = control<QYStepSlider>(path);
        ASSERT_NE(slider, nullptr) << path.toStdString();
        // The slider is held down while it moves, as in a drag with the mouse, because the page
        // saves when it is let go and not at every position.
        slider->setSliderDown(true);
        slider->setSliderPosition(position);
        slider->setSliderDown(false);
    }
    // What a control shows: a checkbox's state, a pop-up's entry, a slider's position.
    QJsonValue shown(const QString &path) {
        QWidget *widget = page->control(path);
        if (auto *popup = qobject_cast<QComboBox *>(widget))
            return popup->currentIndex();
        if (auto *slider = qobject_cast<QYStepSlider *>(widget))
            return slider->sliderPosition();
        if (auto *box = qobject_cast<QCheckBox *>(widget))
            return box->isChecked();
        // Undefined equals none of the expected values, so a missing control fails the comparison
        // instead of passing as false or 0.
        return QJsonValue::Undefined;
    }

    void settleMedia() {
        // Media work can hop between its own queue and the main one. The sum runs both in every
        // round, and the loop ends with a round in which neither had work; draining each just once
        // could leave what the other had posted last.
        while (dispatch().drain(MediaQueue) + dispatch().runUntilIdle() > 0) {
        }
    }

    // Members are destroyed from the last to the first: the page goes before the store it was
    // built on, before the media backend its callback uses and before the host window its view
    // sits in.
    QWidget host;
    LYDockMedia media;
    std::optional<LYDockPreviewStore> store;
    std::optional<LYDockPreviewPage> page;
    bool permission = false;
    int saves = 0;
    int cancels = 0;
    QList<bool> enabledChanges;
};

// A document far from the defaults, with what the page has no control for.
QJsonObject storedSettings() {
    QJsonObject settings = DPDefaultSettings();
    settings["delay"] = 0.1 + 0.2; // 0.30000000000000004: no slider step
    settings["height"] = 212;
    settings["swipeFingers"] = 3;
    settings["clickBehavior"] = 2;
    settings["iconScrollDown"] = "quitApp";
    settings["live"] = true;
    settings["mediaEnabled"] = false;
    settings["controls"] = 1;
    settings["glass"] = 7;
    settings["coverTooltip"] = false;
    settings["tint"] = QJsonArray{0.1, 0.25, 0.5, 1};
    settings["futureKey"] = QJsonObject{{"kept", "as it was"}};
    QJsonObject mouse = settings["mouse"].toObject();
    mouse["middle"] = "fullscreen";
    // toObject() returned a copy, so the changed object has to be put back.
    settings["mouse"] = mouse;
    return settings;
}

// The table lists what controls show, not what the file stores: a delay of 0.30000000000000004
// stands at position 30, three fingers are entry 1 and "quitApp" is entry 6. Clicking "dark" must
// not write other values back from their controls, or the delay would become 0.3 and the byte
// comparison would fail.
TEST_F(DockPreviewPageTest, ControlsShowTheFileAndAChangeRewritesOnlyItsKey) {
    const QJsonObject settings = storedSettings();
    start(text(settings));
    const struct {
        QString path;
        QJsonValue shown;
    } expected[] = {
        {"enabled", false},    {"live", true},      {"mediaEnabled", false}, {"delay", 30},
        {"height", 212},       {"swipeFingers", 1}, {"clickBehavior", 2},    {"iconScrollUp", 0},
        {"iconScrollDown", 6}, {"mouse.middle", 5}, {"mouse.left", 8},       {"mouse.rightSwipe", 9},
    };
    for (const auto &c : expected)
        EXPECT_EQ(shown(c.path), c.shown) << c.path.toStdString();
    EXPECT_TRUE(labels().contains("悬停等待 · 0.30秒"));
    EXPECT_TRUE(labels().contains("窗口预览高度 · 212"));

    click("dark");
    QJsonObject changed = settings;
    changed["dark"] = true;
    // Byte for byte: the delay's last digit, the keys without a control, the unknown key.
    EXPECT_EQ(file(), text(changed));
    EXPECT_TRUE(file().contains("\"delay\": 0.30000000000000004"));

    // And back: a new page on the written file shows the same.
    makePage();
    for (const auto &c : expected)
        EXPECT_EQ(shown(c.path), c.shown) << c.path.toStdString();
    EXPECT_EQ(shown("dark"), QJsonValue(true));
}

// The cases share one store and run in order, so each starts from what the earlier ones left and
// `before` is taken anew. Stored doubles are compared exactly: position 70 must give 0.7, as 70 /
// 100 does, while 70 * 0.01 gives 0.7000000000000001 and would fail.
TEST_F(DockPreviewPageTest, EachControlWritesItsKeyPathAndNothingElse) {
    enum Kind { Check, Choose, Release };
    const struct {
        Kind kind;
        QString path;
        int input; // a pop-up's entry, a slider's position
        QJsonValue stored;
        QJsonValue shown;
    } cases[] = {
        {Check, "enabled", 0, true, true},
        {Check, "multipleOnly", 0, true, true},
        {Check, "currentSpace", 0, true, true},
        {Check, "live", 0, true, true},
        {Check, "keepSize", 0, true, true},
        {Check, "dark", 0, true, true},
        {Check, "clickSingleOnly", 0, true, true},
        {Check, "mediaEnabled", 0, false, false},
        {Release, "delay", 70, 0.7, 70},
        {Release, "delay", 33, 0.33, 33},
        {Release, "delay", 150, 1.5, 150},
        {Release, "height", 151, 151, 151},
        {Release, "height", 80, 80, 80},
        {Choose, "clickBehavior", 3, 3, 3},
        {Choose, "clickBehavior", 1, 1, 1},
        {Choose, "clickBehavior", 2, 2, 2},
        {Choose, "clickBehavior", 0, 0, 0},
        {Choose, "swipeFingers", 1, 3, 1}, // "三指"
        {Choose, "swipeFingers", 0, 2, 0}, // "双指"
        {Choose, "iconScrollUp", 7, "hideApp", 7},
        {Choose, "iconScrollDown", 9, "next", 9},
        {Choose, "mouse.rightSwipe", 7, "hideApp", 7},
        {Choose, "mouse.left", 11, "down", 11},
        {Choose, "mouse.middle", 6, "quitApp", 6},
        {Choose, "mouse.scrollDown", 0, "none", 0},
    };
    for (const auto &c : cases) {
        const QJsonObject before = store->config();
        if (c.kind == Check)
            click(c.path);
        else if (c.kind == Choose)
            choose(c.path, c.input);
        else
            release(c.path, c.input);
        QJsonObject expected = before;
        if (c.path.startsWith("mouse.")) {
            QJsonObject mouse = expected["mouse"].toObject();
            // "mouse." has six characters, so mid(6) turns "mouse.left" into "left", the key
            // inside the nested object.
            mouse[c.path.mid(6)] = c.stored;
            expected["mouse"] = mouse;
        } else {
            expected[c.path] = c.stored;
        }
        // Comparing the whole object also catches a key that was lost, added or changed beside the
        // one under test.
        EXPECT_EQ(QJsonDocument::fromJson(file()).object(), expected) << c.path.toStdString();
        // The rebuilt page shows what was stored.
        EXPECT_EQ(shown(c.path), c.shown) << c.path.toStdString();
    }
    // The last delay case left the slider at 150, which is 1.5 s. The label pads it to two
    // decimals, while the file holds the plain number.
    EXPECT_TRUE(labels().contains("悬停等待 · 1.50秒"));
    EXPECT_TRUE(file().contains("\"delay\": 1.5,"));
}

// 0.255 lies between positions 25 and 26, so a save made from the position would lose it. Pressing
// and letting go without a move must therefore neither save nor round. A drag by way of 90 to 70
// saves once, with the final position.
TEST_F(DockPreviewPageTest, DelaySliderKeepsTheStoredDoubleUnlessMoved) {
    QJsonObject settings = DPDefaultSettings();
    settings["delay"] = 0.255;
    start(text(settings));
    QYStepSlider *slider = control<QYStepSlider>("delay");
    slider->setSliderDown(true);
    slider->setSliderDown(false);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(slider->doubleValue(), 0.255);

    slider->setSliderDown(true);
    slider->setSliderPosition(90);
    slider->setSliderPosition(70);
    EXPECT_EQ(saves, 0); // only when let go
    // Letting go saves and rebuilds the page, so `slider` is not used after this line.
    slider->setSliderDown(false);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(store->config().value("delay"), QJsonValue(0.7));
    EXPECT_TRUE(labels().contains("悬停等待 · 0.70秒"));
}

// A pop-up reports its change twice (activated, then textActivated), the second
// time after the page has replaced it.
TEST_F(DockPreviewPageTest, PopupChangedFromTheKeyboardOutlivesTheRebuildItCauses) {
    QComboBox *popup = control<QComboBox>("clickBehavior");
    bool secondReport = false;
    QObject::connect(popup, &QComboBox::textActivated, [&secondReport] { secondReport = true; });
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so both reports have arrived by the next line.
    // Down moves the pop-up from entry 0 to entry 1.
    QApplication::sendEvent(popup, &down);
    EXPECT_TRUE(secondReport); // sent by a pop-up that still existed
    EXPECT_EQ(store->config().value("clickBehavior"), QJsonValue(1));
    // The old pointer is compared but not dereferenced: the page has a new pop-up by now.
    EXPECT_NE(control<QComboBox>("clickBehavior"), popup);
    EXPECT_EQ(shown("clickBehavior"), QJsonValue(1));
}

TEST_F(DockPreviewPageTest, DamagedFileShowsTheRedLineAndEveryChangeIsRefusedUnwritten) {
    QJsonObject numberForBoolean = DPDefaultSettings();
    numberForBoolean["enabled"] = 1;
    // The three files are damaged in different ways: text that is not JSON, no text at all, and
    // valid JSON with a number where a boolean belongs. Saving has to be blocked in the same way
    // for each.
    for (const QByteArray &bytes : {QByteArray("{broken"), QByteArray(), text(numberForBoolean)}) {
        start(bytes);
        const QJsonObject before = store->config();
        EXPECT_NE(page->control("loadBlocked"), nullptr);
        EXPECT_TRUE(labels().contains("原设置文件无法读取，已停止保存以保护文件。"));

        click("dark");
        choose("swipeFingers", 1);
        choose("mouse.right", 2);
        release("delay", 120);
        page->toggleEnabled();
        page->removeExclusion(0);
        EXPECT_EQ(file(), bytes);
        EXPECT_EQ(store->config(), before);
        EXPECT_FALSE(page->isEnabled());
        // Rebuilt after each refusal: nothing shows a value that was not saved.
        EXPECT_EQ(shown("dark"), QJsonValue(false));
        // These are the values from before the attempts: entry 0 for both pop-ups and position 25,
        // a delay of 0.25 s, instead of the 1, 2 and 120 that were tried.
        EXPECT_EQ(shown("swipeFingers"), QJsonValue(0));
        EXPECT_EQ(shown("mouse.right"), QJsonValue(0));
        EXPECT_EQ(shown("delay"), QJsonValue(25));
        EXPECT_EQ(shown("enabled"), QJsonValue(false));
    }
    // Three files with five refused changes each make 15. The sixth call, removeExclusion(0), adds
    // no alert.
    EXPECT_EQ(alerts(), QStringList(15, "设置格式无效，未更改原文件。"));
    EXPECT_EQ(saves, 0);
    // Every alert first closed the preview.
    EXPECT_EQ(cancels, 15);
}

// The toggle and the checkbox must both save and report the new state. Toggle, click and toggle
// report true, false and true; the click on "dark" saves as well but adds no report, because the
// enabled state stays the same.
TEST_F(DockPreviewPageTest, StatusMenuToggleTakesTheCheckboxRoad) {
    page->toggleEnabled();
    EXPECT_EQ(QJsonDocument::fromJson(file()).object().value("enabled"), QJsonValue(true));
    EXPECT_EQ(shown("enabled"), QJsonValue(true));
    click("enabled");
    page->toggleEnabled();
    click("dark");
    EXPECT_EQ(enabledChanges, QList<bool>({true, false, true}));
    EXPECT_TRUE(page->isEnabled());
}

// The page reads the permission when it is rebuilt, so setting the flag leaves the old note in
// place. The click on "dark" serves here just to cause a rebuild.
TEST_F(DockPreviewPageTest, NotesFollowThePermissionAtTheLastRebuild) {
    EXPECT_TRUE(labels().contains("尚未允许屏幕录制：预览仅显示标题和图标"));
    EXPECT_EQ(page->control("loadBlocked"), nullptr);
    permission = true;
    EXPECT_FALSE(labels().contains("窗口缩略图权限已允许"));
    click("dark");
    EXPECT_TRUE(labels().contains("窗口缩略图权限已允许"));
}

// An application is named as the file manager shows it, which need not be
// its file's name (System Settings.app is 系统设置 on a Chinese Mac).
TEST_F(DockPreviewPageTest, ExclusionsAreListedByApplicationNameAndRemovedByIndex) {
    desktop().workspace().installApplication(
        {.bundleID = "com.example.bee", .name = "蜜蜂", .path = "/Applications/Bee.app"});
    QJsonObject settings = DPDefaultSettings();
    settings["exclusions"] = QJsonArray{"com.example.gone", "com.example.bee", "com.example.sea"};
    start(text(settings));
    // No application is installed for this identifier, so the identifier itself is listed. The
    // installed one appears under its name and not a second time under its identifier.
    EXPECT_TRUE(labels().contains(QYIsolatedName("com.example.gone")));
    EXPECT_TRUE(labels().contains(QYIsolatedName("蜜蜂")));
    EXPECT_FALSE(labels().contains(QYIsolatedName("com.example.bee")));

    // Three entries have the indices 0 to 2, so 3 and -1 lie just outside at either end. Both are
    // ignored without a save.
    page->removeExclusion(3);
    page->removeExclusion(-1);
    EXPECT_EQ(saves, 0);
    control<QPushButton>("exclusions.0")->click();
    EXPECT_EQ(store->config().value("exclusions"), QJsonArray({"com.example.bee", "com.example.sea"}));
    EXPECT_FALSE(labels().contains(QYIsolatedName("com.example.gone")));
    // The two remaining entries are numbered 0 and 1 again, so the button with the old last index
    // is gone.
    EXPECT_EQ(page->control("exclusions.2"), nullptr);
}

TEST_F(DockPreviewPageTest, AddingAnApplicationAppendsItsIdentifierOnce) {
    desktop().workspace().installApplication({.bundleID = "com.example.bee", .name = "Bee"});
    SimAlerts &panels = desktop().alerts();
    // The answer is queued before the click that opens the panel. Bee was installed without a
    // path, and the test counts on its being found at /Applications/Bee.app.
    panels.answerNextOpenPanel({"/Applications/Bee.app"});
    control<QPushButton>("addExclusion")->click();
    EXPECT_EQ(store->config().value("exclusions"), QJsonArray{"com.example.bee"});
    EXPECT_TRUE(labels().contains(QYIsolatedName("Bee")));
    // get_if gives null when the last thing shown was something other than an open panel.
    const auto *panel = std::get_if<LYOpenPanel>(&panels.shown().last());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->allowedSuffixes, QStringList{"app"});
    EXPECT_FALSE(panel->allowsMultipleSelection);

    // Already there: the list stays as it is and is saved all the same.
    panels.answerNextOpenPanel({"/Applications/Bee.app"});
    page->addExclusion();
    EXPECT_EQ(store->config().value("exclusions"), QJsonArray{"com.example.bee"});
    EXPECT_EQ(saves, 2);

    // A folder that is no application brings an alert, and a cancelled panel brings nothing.
    // Neither saves, so the count stays at 2.
    panels.answerNextOpenPanel({"/home/someone/Documents"});
    page->addExclusion();
    EXPECT_EQ(alerts(), QStringList{"请选择有效应用。"});
    page->addExclusion(); // the panel cancelled
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(alerts().size(), 1);
}

// The 200 entries load without an alert, since the one alert at the end comes from the addition.
// One entry more makes the settings invalid: they are refused with the same message as a damaged
// file, and the file keeps its bytes.
TEST_F(DockPreviewPageTest, AddingTheTwoHundredAndFirstApplicationIsRefused) {
    QJsonObject settings = DPDefaultSettings();
    QJsonArray full;
    for (int i = 0; i < 200; ++i)
        full.append(QStringLiteral("com.example.app%1").arg(i));
    settings["exclusions"] = full;
    start(text(settings));
    desktop().workspace().installApplication({.bundleID = "com.example.bee", .name = "Bee"});
    desktop().alerts().answerNextOpenPanel({"/Applications/Bee.app"});
    page->addExclusion();
    EXPECT_EQ(alerts(), QStringList{"设置格式无效，未更改原文件。"});
    EXPECT_EQ(file(), text(settings));
}

TEST_F(DockPreviewPageTest, PlayerControlAsksTheBackendAndSaysWhatItAnswered) {
    SimAutomation &players = desktop().automation();
    desktop().launchApplication({.bundleID = SimAutomation::Music, .name = "Music"});
    desktop().launchApplication({.bundleID = SimAutomation::Spotify, .name = "Spotify"});
    QString offered;
    // Has to be called before the request whose alert it answers; button 0 goes ahead and button 1
    // cancels. The handler stays installed and also sees the alerts with the results, which it
    // passes over when they carry no pop-up. `player` is captured by value because the handler
    // runs after this call has returned.
    const auto pick = [&](int player, int button) {
        desktop().alerts().onShowAlert = [&offered, player](const LYAlert &alert) {
            auto *popup = qobject_cast<QComboBox *>(alert.accessoryView);
            if (!popup)
                return;
            offered = popup->itemText(0) + "/" + popup->itemText(1);
            popup->setCurrentIndex(player);
        };
        desktop().alerts().answerNextAlert(button);
    };

    // Cancelling in the alert asks no player for permission, yet the preview has been closed once
    // by then.
    pick(1, 1); // "取消"
    control<QPushButton>("authorizeMedia")->click();
    settleMedia();
    EXPECT_EQ(offered, "音乐/Spotify");
    EXPECT_EQ(players.promptCount(), 0);
    EXPECT_EQ(cancels, 1);

    players.setPromptAnswer(true);
    pick(1, 0);
    page->authorizeMedia();
    settleMedia();
    EXPECT_EQ(players.promptCount(), 1);
    EXPECT_EQ(alerts().last(), "播放器控制已允许；将指针停在它的 Dock 图标上即可查看可用媒体信息。");

    players.setPermission(SimAutomation::Music, LYAutomationNotPermitted);
    pick(0, 0);
    page->authorizeMedia();
    // There is no settleMedia() between the two calls, so the first request is still pending when
    // the second arrives. The second is turned down first, which is why its message precedes the
    // first one's answer below.
    pick(0, 0);
    page->authorizeMedia(); // while the first request is under way
    settleMedia();
    const QStringList answers = alerts().mid(alerts().size() - 2);
    EXPECT_EQ(answers, QStringList({"播放器授权仍在处理中。", "尚未获得该播放器的自动化权限。"}));

    // In a locked session the request ends with a message of its own, whatever permission the
    // player has.
    desktop().session().lockScreen();
    pick(0, 0);
    page->authorizeMedia();
    settleMedia();
    EXPECT_EQ(alerts().last(), "请在当前用户会话解锁且未处于安全输入时申请授权。");
}

} // namespace
