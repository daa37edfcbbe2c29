/*
 * Drives both quick layout pages through real widgets, a real file and simulated hot keys and
 * alerts. Most tests call open() with bindings and regions, act on a button found by its id, then
 * compare the page, the stored document, the registered hot keys and the logged lines. Alerts are
 * answered in advance: the answer is queued first and the click that raises the alert comes after.
 * Two tests build their own LYQuickLayout, one to install a conflict check before start() and one
 * to have no host.
 */
#include "quicklayout/LYRegionMapView.h"
#include "quicklayout/QuickLayoutAction.h"
#include "quicklayout/QuickLayoutPageFixture.h"

#include <QTextDocument>

namespace {

// 4096 shows as ⌃ (Super) and 2048 as ⌥ (Alt); together they make the 6144 written out in the
// first test.
constexpr int ControlOption = 4096 | 2048;

// A region of 1210 × 756 sampled 100 right of and 50 below the corner of the
// usable area of a display left of the first one.
QJsonObject windowRegion(const QString &id = "r1", const QString &name = "写作区") {
    QJsonObject region = sampleRegion(id);
    region["name"] = name;
    // "original" reads as 模板显示器 in a row's summary, "current" as 当前显示器.
    region["placement"] = "original";
    // x is -1920 + 100 and y is 25 + 50. The right edge at -610 and the bottom edge at 831 stay
    // inside the screen, which ends at 0 and 1080.
    region["rect"] = sampleRect(-1820, 75, 1210, 756);
    region["screen"] = sampleRect(-1920, 25, 1920, 1055);
    return region;
}

using QuickLayoutPageTest = QuickLayoutPageFixture;

// The text is built from the modifiers in the order ⌃⌥⇧⌘, then the stored label or, without one,
// the name of the key code, then the same combination in Linux key names in brackets. Code 0 has
// no name of its own here and becomes 键0. The mask 6656 is 4096 + 2048 + 512, hence ⌃⌥⇧.
TEST_F(QuickLayoutPageTest, KeyButtonsShowTheGlyphsAndKeyOrWhereTheHotKeyFailed) {
    QJsonObject captioned = binding(123, 6144);
    captioned["label"] = "←";
    QJsonObject taken = binding(40, 256 | 4096);
    taken["label"] = "K";
    const QJsonObject bindings{{"left", captioned},
                               {"right", binding(123, 4096)},
                               {"top", binding(0, 6144)},
                               {"bottom", binding(36, 6656)},
                               {"center", binding(49, 256)},
                               {"maximize", binding(126, 2048 | 256)},
                               {"cycle", taken}};
    // Another feature holds ⌃⌘K: that binding stays inactive.
    quick.reset();
    // open() would call start() at once, leaving no moment to set shortcutConflict, so the file
    // and the layout are made by hand here.
    LYWriteTestFile(
        storePath(),
        QJsonDocument(QJsonObject{{"version", 1}, {"bindings", bindings}, {"regions", QJsonArray()}})
            .toJson());
    quick = std::make_unique<LYQuickLayout>(storePath());
    // Only code 40 is reported as taken. The button then keeps its key text and gains 未生效; the
    // reason returned here is not part of it.
    quick->shortcutConflict = [](quint32 keyCode, quint32) -> std::optional<QString> {
        return keyCode == 40 ? std::optional<QString>("应用切换已使用") : std::nullopt;
    };
    quick->start();
    const std::pair<const char *, const char *> cases[] = {
        {"left", "⌃⌥←（Super+Alt+←）"},
        {"right", "⌃←（Super+←）"},
        {"top", "⌃⌥键0（Super+Alt+键0）"},
        {"bottom", "⌃⌥⇧↩（Super+Alt+Shift+↩）"},
        {"center", "⌘空格（Ctrl+空格）"},
        {"maximize", "⌥⌘↑（Alt+Ctrl+↑）"},
        {"cycle", "⌃⌘K（Super+Ctrl+K） · 未生效"},
        {"previous", "设置快捷键…"},
        {"no-such-region", "设置快捷键…"},
    };
    for (const auto &[id, text] : cases)
        EXPECT_EQ(quick->bindingText(id), text) << id;
}

TEST_F(QuickLayoutPageTest, TheQuickPageListsTheTwentyFourPlacesInOrderWithTheirKeys) {
    open({{"right", binding(124, ControlOption)}});
    const QList<QYSurface *> rows = cards(presets);
    // An assertion that stops the test, because the loop indexes rows up to 23.
    ASSERT_EQ(rows.size(), 24);
    for (int i = 0; i < 24; ++i) {
        const QuickLayoutAction &action = QLActions()[size_t(i)];
        SCOPED_TRACE(action.id.toStdString());
        EXPECT_EQ(texts(rows[i]), QStringList{action.title}) << "a place shows no detail";
        EXPECT_EQ(rows[i]->height(), 62);
        QPushButton *key = button(presets, action.id);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->parentWidget(), rows[i]);
        EXPECT_EQ(key->text(), action.id == "right" ? "⌃⌥→（Super+Alt+→）" : "设置快捷键…");
        // A null result means no such button: built-in places cannot be deleted.
        EXPECT_FALSE(button(presets, action.id, "删除"));
    }
    EXPECT_TRUE(presets->findChildren<QLPreview *>().isEmpty());
    EXPECT_FALSE(presets->captureButton());
    // The key button keeps to the right edge of its card, 178 wide.
    QWidget *card = rows.first();
    // maximize is the first action, so its button sits on the first card: 14 from the right edge
    // and 178 wide.
    EXPECT_EQ(button(presets, "maximize")->geometry(), QRect(card->width() - 14 - 178, 15, 178, 30));
    EXPECT_EQ(presets->status()->text(), "快捷键默认留空，设置成功后立即生效。");
}

// A name with the keys to press here is long: its button grows leftwards to show it whole.
TEST_F(QuickLayoutPageTest, AKeyButtonShowsItsWholeName) {
    // All four modifiers plus a long key name give the longest text. The label stays "Delete"
    // before the bracket, while the bracket names the Linux key, Backspace.
    QJsonObject backspace = binding(51, 4096 | 2048 | 512 | 256);
    backspace["label"] = "Delete";
    open({{"bottom", backspace}});
    QPushButton *key = button(presets, "bottom");
    EXPECT_EQ(key->text(), "⌃⌥⇧⌘Delete（Super+Alt+Shift+Ctrl+Backspace）");
    EXPECT_LE(key->sizeHint().width(), key->width());
    // QRect::right() is left + width - 1, which explains the extra 1 after the margin of 14.
    EXPECT_EQ(key->geometry().right(), key->parentWidget()->width() - 14 - 1) << "at the right edge";
}

TEST_F(QuickLayoutPageTest, TheRegionPageShowsEachRegionsMapDetailSummaryAndDelete) {
    open();
    ASSERT_TRUE(cards(regions).isEmpty());
    // The hint is a label directly in the list, not a card, so cards() is empty while texts()
    // still finds it.
    EXPECT_EQ(texts(regions->list()), QStringList{"还没有自定义布局。先摆好一个窗口，再点击上方按钮取样。"});
    ASSERT_TRUE(regions->captureButton());
    EXPECT_EQ(regions->captureButton()->text(), "从现有窗口新建布局…");

    QJsonObject scaled = windowRegion("r2", "<b>宽屏</b>");
    scaled["placement"] = "current";
    // A number, not a bool: 1 counts as scaling and gives 按比例适配 in the summary.
    scaled["scale"] = 1;
    // A second open() replaces the layout and points presets and regions at new pages, so nothing
    // taken from the first ones is used below.
    open({{"r1", binding(18, ControlOption)}}, {windowRegion(), scaled});
    const QList<QYSurface *> rows = cards(regions);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->height(), 112);
    EXPECT_EQ(texts(rows[0]), (QStringList{"写作区", "通用模式 · 快捷键作用于当前活动窗口",
                                           "1210 × 756 · 模板显示器 · 固定尺寸"}));
    EXPECT_EQ(texts(rows[1]).last(), "1210 × 756 · 当前显示器 · 按比例适配");
    const QLPreview *map = rows[0]->findChild<QLPreview *>();
    ASSERT_TRUE(map);
    // The map receives the stored rectangles in global coordinates, negative x included; fitting
    // them into 94 × 76 is left to the widget.
    EXPECT_EQ(map->screen(), QRectF(-1920, 25, 1920, 1055));
    EXPECT_EQ(map->target(), QRectF(-1820, 75, 1210, 756));
    EXPECT_EQ(map->geometry(), QRect(15, 13, 94, 76));
    EXPECT_FALSE(map->detailed());
    EXPECT_EQ(button(regions, "r1")->text(), "⌃⌥键18（Super+Alt+键18）");
    EXPECT_EQ(button(regions, "r2")->text(), "设置快捷键…");
    EXPECT_TRUE(button(regions, "r2", "删除"));
    // A name is the user's text, shown as it is, also in its tool tip.
    QYLabel *name = rows[1]->findChildren<QYLabel *>().first();
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), "<b>宽屏</b>");
    // Rendering the tip as HTML and reading it back as plain text gives the tags again only if
    // they were escaped. Unescaped, the result would be 宽屏 alone.
    QTextDocument tip;
    tip.setHtml(name->toolTip());
    EXPECT_EQ(tip.toPlainText(), "<b>宽屏</b>") << "what the tool tip shows";
}

// One call to log() has to reach three places: the status label of each page and the onDiagnostic
// callback that fills lines.
TEST_F(QuickLayoutPageTest, EveryLoggedLineShowsOnBothStatusLinesAndInTheRunLog) {
    open();
    quick->log("已应用：左半屏");
    EXPECT_EQ(presets->status()->text(), "已应用：左半屏");
    EXPECT_EQ(regions->status()->text(), "已应用：左半屏");
    EXPECT_EQ(lines.last(), "已应用：左半屏");
}

// The confirmation is a sheet on the host; only its first button deletes.
TEST_F(QuickLayoutPageTest, DeletingAsksFirstThenRemovesTheRegionItsBindingAndItsHotKey) {
    open({{"r1", binding(18, ControlOption)}, {"left", binding(123, ControlOption)}},
         {windowRegion(), windowRegion("r2", "阅读")});
    // Makes sure the hot key was registered at all; otherwise its absence after the deletion would
    // prove nothing.
    ASSERT_TRUE(hotKeys.registrationFor(18, ControlOption));
    const QByteArray before = LYReadTestFile(storePath());

    // Answers are button indexes: 1 is 取消 and 0 is 删除, in the order of asked.buttons.
    alerts().answerNextAlert(1);
    button(regions, "r1", "删除")->click();
    const LYAlert asked = alerts().shownAlerts().last();
    EXPECT_EQ(asked.message, "删除“写作区”？");
    EXPECT_EQ(asked.detail, "只移除此布局及其快捷键，不会移动或关闭窗口。");
    EXPECT_EQ(asked.buttons, (QStringList{"删除", "取消"}));
    EXPECT_EQ(asked.sheetWindow, &host);
    EXPECT_EQ(LYReadTestFile(storePath()), before) << "取消 changes nothing";
    EXPECT_EQ(cards(regions).size(), 2);

    alerts().answerNextAlert(0);
    button(regions, "r1", "删除")->click();
    // Comparing the whole array also shows that the remaining region was written back unaltered.
    EXPECT_EQ(stored().value("regions").toArray(), QJsonArray{windowRegion("r2", "阅读")});
    EXPECT_EQ(stored().value("bindings").toObject().keys(), QStringList{"left"});
    // Only the deleted region's combination is released. The one for left stays registered,
    // although the save rewrote the whole document.
    EXPECT_FALSE(hotKeys.registrationFor(18, ControlOption));
    EXPECT_TRUE(hotKeys.registrationFor(123, ControlOption));
    ASSERT_EQ(cards(regions).size(), 1);
    EXPECT_EQ(texts(cards(regions).first()).first(), "阅读");
    EXPECT_EQ(lines.last(), "布局及快捷键已删除。");
    EXPECT_EQ(regions->status()->text(), "布局及快捷键已删除。");
}

// The data folder became a file: the save fails, so the region stays in the
// file and on the page, and the reason shows in an alert on the host.
TEST_F(QuickLayoutPageTest, AFailedDeleteKeepsTheFileAndTheRowAndSaysWhy) {
    open({{"r1", binding(18, ControlOption)}}, {windowRegion()});
    const QByteArray before = LYReadTestFile(storePath());
    const QString folder = QFileInfo(storePath()).path();
    // The folder is moved aside and not deleted, so the stored bytes can still be compared. It has
    // to go first to free its path for the plain file.
    ASSERT_TRUE(QDir().rename(folder, folder + ".aside"));
    LYWriteTestFile(folder, "not a folder");

    alerts().answerNextAlert(0);
    button(regions, "r1", "删除")->click();
    // The first alert is the confirmation, the second the failure report.
    ASSERT_EQ(alerts().shownAlerts().size(), 2u);
    const LYAlert told = alerts().shownAlerts().last();
    EXPECT_EQ(told.message, "窗口布局");
    EXPECT_FALSE(told.detail.isEmpty());
    EXPECT_EQ(told.buttons, QStringList{"好"});
    EXPECT_EQ(told.sheetWindow, &host);
    // storePath() now runs through a plain file, so the document is read at its new place.
    EXPECT_EQ(LYReadTestFile(folder + ".aside/quick-layout.json"), before);
    EXPECT_EQ(texts(cards(regions).value(0)).value(0), "写作区");
    EXPECT_TRUE(hotKeys.registrationFor(18, ControlOption)) << "the hot key stays with the region";
}

TEST_F(QuickLayoutPageTest, WithoutAHostAnAlertBecomesAStatusLine) {
    // No page is ever requested from this layout, so it knows no host window for a sheet, and the
    // text goes to onDiagnostic instead.
    LYQuickLayout alone(storePath());
    QStringList said;
    alone.onDiagnostic = [&](const QString &line) { said << line; };
    alone.alert("请填写区域名称。");
    EXPECT_TRUE(alerts().shownAlerts().isEmpty());
    EXPECT_EQ(said, QStringList{"请填写区域名称。"});
}

} // namespace
