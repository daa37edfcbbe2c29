/*
 * Tests choosing an existing window as the template of a region, first in the picker sheet alone
 * and then through the quick layout page. A simulated desktop supplies displays and windows, and
 * the picker's reading stays pending until scan() runs the queue, which lets the tests act between
 * a request and its report. The capture tests click the page's button, pick a window and follow it
 * into the region editor and the stored settings. They also count how often the hot key gate is
 * asked, to see whether the keys are held while a sheet is open.
 */
#include "base/QYIsolatedName.h"
#include "catalog/CatalogFixture.h"
#include "platform/Displays.h"
#include "platform/sim/SimSpaces.h"
#include "quicklayout/LYRegionMapView.h"
#include "quicklayout/LYRegionTemplatePicker.h"
#include "quicklayout/QLPanel.h"
#include "quicklayout/QLRegionEditor.h"
#include "quicklayout/QuickLayoutPageFixture.h"
#include "ui/QYOwnWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Whether a window of the scan is offered, by what is wrong with it.
TEST(RegionTemplatePickerQualificationTest, OnlyOtherProgramsVisibleStandardSizedWindowsAreOffered) {
    constexpr qint32 Own = 7;
    // Builds an item that just qualifies, then applies one change, so a failing case points at a
    // single rule. The size limits are inclusive: 80 × 60 passes, 79 or 59 does not.
    const auto window = [](const std::function<void(LYWindowItem &)> &change) {
        LYWindowItem item;
        item.pid = 42;
        item.frame = QRectF(10, 10, 80, 60);
        item.axElement = LYAXElement(42, 1);
        change(item);
        return item;
    };
    struct Case {
        const char *name;
        std::function<void(LYWindowItem &)> change;
        bool offered;
    };
    const Case cases[] = {
        {"exactly 80 × 60", [](LYWindowItem &) {}, true},
        {"this program's", [](LYWindowItem &w) { w.pid = Own; }, false},
        {"application hidden", [](LYWindowItem &w) { w.hidden = true; }, false},
        {"minimized", [](LYWindowItem &w) { w.minimized = true; }, false},
        {"full screen", [](LYWindowItem &w) { w.fullscreen = true; }, false},
        {"no Accessibility element", [](LYWindowItem &w) { w.axElement = LYAXElement(); }, false},
        {"79 wide", [](LYWindowItem &w) { w.frame.setWidth(79); }, false},
        {"59 high", [](LYWindowItem &w) { w.frame.setHeight(59); }, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LYRegionTemplatePicker::qualifies(window(c.change), Own), c.offered) << c.name;
}

// A built-in display named "Color LCD" with its Dock at the bottom and an
// external one to its right. Editor has three windows on the built-in
// display, Terminal one spanning both displays with its larger part on the
// external one; this program shows a window of its own.
class RegionTemplatePickerTest : public QuickLayoutPageFixture {
  protected:
    RegionTemplatePickerTest() {
        // The margins leave a usable area of 1512 × (982 − 25 − 70) = 1512 × 887, starting at y
        // 25. Offsets and shares in the tests are measured against that, not against the full
        // bounds.
        builtIn = desktop().addDisplay(
            {.bounds = QRectF(0, 0, 1512, 982), .name = "Color LCD", .reserved = QMarginsF(0, 25, 0, 70)});
        desktop().addDisplay({.bounds = QRectF(1512, 0, 2560, 1440), .name = "LG"});
        SimApplication &editor = desktop().launchApplication({"com.example.editor", "Editor"});
        // Kept because the tests move or close this window between a scan and the next step.
        document = &editor.addWindow({.title = "文稿", .frame = QRectF(100, 150, 700, 500)});
        editor.addWindow({.title = "", .frame = QRectF(300, 200, 80, 60)});
        // One point too narrow for the picker, so it must be missing from the lists.
        editor.addWindow({.title = "tiny", .frame = QRectF(300, 300, 79, 60)});
        SimApplication &terminal = desktop().launchApplication({"com.example.terminal", "Terminal"});
        // Spans x 1312 to 2212, 200 points on the built-in display and 700 on the other. The
        // markup in the title would show up if a label treated it as rich text.
        terminal.addWindow({.title = "<b>bash</b>", .frame = QRectF(1312, 100, 900, 600)});
        own = QYMakeWindow<QWidget>(QYWindowKind::Regular);
        own->setWindowTitle("岚页");
        own->resize(600, 400);
        own->show();
        open();
    }
    ~RegionTemplatePickerTest() override { delete own; }

    // The order matters: the named queue does the reading first, then the idle run delivers what
    // it reported. Without this call the picker stays in its reading state.
    void scan() {
        dispatch().drain("local.lanye.window-catalog.ax");
        dispatch().runUntilIdle();
    }
    // Presenting already starts a reading, so a test needs scan() but no refresh() to get the
    // first list.
    std::unique_ptr<LYRegionTemplatePicker> present() {
        auto picker = std::make_unique<LYRegionTemplatePicker>();
        picker->presentForWindow(&host);
        return picker;
    }

    quint32 builtIn = 0;
    SimWindow *document = nullptr;
    QWidget *own = nullptr;
};

TEST_F(RegionTemplatePickerTest, ASheetListsTheQualifyingWindowsAndDescribesTheFirst) {
    auto picker = present();
    ASSERT_TRUE(picker->panel());
    EXPECT_EQ(QYAttachedSheet(&host), picker->panel());
    EXPECT_EQ(picker->panel()->windowTitle(), "选择窗口，取样为通用模式");
    EXPECT_EQ(picker->panel()->size(), QSize(940, 630));
    // Nothing has run on the queue yet, so this is the state between the request and its report.
    EXPECT_TRUE(picker->reading());
    EXPECT_EQ(picker->status()->text(), "正在读取窗口…");
    EXPECT_FALSE(picker->refreshButton()->isEnabled());
    EXPECT_FALSE(picker->chooseButton()->isEnabled());

    scan();
    EXPECT_FALSE(picker->reading());
    // The window added last is in front, so the order is the reverse of the constructor's.
    EXPECT_EQ(titles(picker->items()), (QStringList{"<b>bash</b>", "", "文稿"}))
        << "front to back; not this program's, not 79 wide";
    EXPECT_EQ(picker->status()->text(), "3 个窗口 · 选择后右侧即时预览");
    EXPECT_TRUE(picker->refreshButton()->isEnabled());
    EXPECT_TRUE(picker->chooseButton()->isEnabled());
    EXPECT_EQ(picker->table()->rowCount(), 3);
    // The empty title stays empty here, between the two commas, while the title label below puts a
    // placeholder in its place.
    EXPECT_EQ(picker->table()->cellWidget(1, 0)->accessibleName(), "Editor，，80乘60");

    // The first row: larger on the external display.
    EXPECT_EQ(picker->selected(), picker->items().first());
    EXPECT_EQ(picker->titleLabel()->text(),
              QYIsolatedName("Terminal") + " · " + QYIsolatedName("<b>bash</b>"));
    EXPECT_EQ(picker->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(picker->screenLabel()->text(), "LG · 可用区域 2560 × 1415");
    // The map gets the usable area and the untouched frame; the target starts 200 points left of
    // the screen and is not clipped here.
    EXPECT_EQ(picker->map()->screen(), QRectF(1512, 25, 2560, 1415));
    EXPECT_EQ(picker->map()->target(), QRectF(1312, 100, 900, 600));

    picker->table()->selectRow(2);
    EXPECT_EQ(picker->titleLabel()->text(), QYIsolatedName("Editor") + " · " + QYIsolatedName("文稿"));
    EXPECT_EQ(picker->screenLabel()->text(), "内建显示屏 · 可用区域 1512 × 887");
    EXPECT_EQ(picker->sizeLabel()->text(), "宽 700  ×  高 500 点");
    // The distance from the top is 150 − 25 = 125, as it counts from the usable area. The shares
    // below are 700 / 1512 = 46% and 500 / 887 = 56%.
    EXPECT_EQ(picker->positionLabel()->text(), "距左侧 100 点　·　距顶部 125 点");
    EXPECT_EQ(picker->ratioLabel()->text(), "占屏宽 46% · 占屏高 56%　蓝色为保存范围");
    picker->table()->selectRow(1);
    EXPECT_EQ(picker->titleLabel()->text(), QYIsolatedName("Editor") + " · " + QYIsolatedName("无标题窗口"));
    picker->table()->clearSelection();
    EXPECT_EQ(picker->selected(), picker->items()[1])
        << "the selection never empties while windows are listed";
}

TEST_F(RegionTemplatePickerTest, TheSearchKeepsTheSelectedWindowWhileItIsListed) {
    auto picker = present();
    scan();
    picker->table()->selectRow(2); // 文稿
    struct Step {
        QString search;
        QStringList shown;
        QString selected; // title; empty: none
    };
    // The steps share one picker, so their order counts: 文稿 stays selected until "B>" no longer
    // lists it, and the selection then falls to the first row.
    const Step steps[] = {
        {"EDIT", {"", "文稿"}, "文稿"},  // application names, any case
        {"  文稿 \n", {"文稿"}, "文稿"}, // trimmed; titles
        {"   ", {"<b>bash</b>", "", "文稿"}, "文稿"},
        {"B>", {"<b>bash</b>"}, "<b>bash</b>"}, // not listed any more: the first row
        {"nothing like it", {}, ""},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.search.toStdString());
        picker->search()->setText(step.search);
        EXPECT_EQ(titles(picker->filtered()), step.shown);
        EXPECT_EQ(picker->selected() ? picker->selected()->title : QString(), step.selected);
        // An untitled window that is selected has an empty title too, so the list of shown titles
        // is consulted as well.
        EXPECT_EQ(picker->chooseButton()->isEnabled(), !step.selected.isEmpty() || !step.shown.isEmpty());
    }
    EXPECT_EQ(picker->titleLabel()->text(), "没有匹配的窗口");
    EXPECT_EQ(picker->screenLabel()->text(), "尝试更换关键词或刷新窗口");
    EXPECT_TRUE(picker->sizeLabel()->text().isEmpty());
    EXPECT_TRUE(picker->ratioLabel()->text().isEmpty());
    EXPECT_TRUE(picker->map()->isHidden());

    // A refresh keeps the selection by the window's identity.
    picker->search()->setText("editor");
    // "editor" lists two windows, the untitled one first, so row 1 is 文稿. Its frame changes before
    // the refresh, which rules out a match by position.
    picker->table()->selectRow(1);
    document->setFrame(QRectF(120, 160, 700, 500));
    picker->refresh();
    scan();
    EXPECT_EQ(picker->selected()->title, "文稿");
    EXPECT_EQ(picker->sizeLabel()->text(), "宽 700  ×  高 500 点");
    EXPECT_EQ(picker->status()->text(), "3 个窗口 · 选择后右侧即时预览") << "counted before the search";
}

// Reports after a cancel, after a newer refresh or after the sheet closed are
// dropped; a scan the catalog drops on a Space change ends the reading state.
TEST_F(RegionTemplatePickerTest, LateReportsAreIgnoredAndADroppedScanLeavesNothingStuck) {
    auto picker = present();
    // Cancelled while the first reading is pending; the report that scan() then delivers must not
    // fill the list.
    picker->cancel();
    scan();
    EXPECT_FALSE(picker->panel());
    EXPECT_TRUE(picker->items().isEmpty());
    EXPECT_FALSE(QYAttachedSheet(&host));

    picker = present();
    // A second reading starts while the one from presenting is pending; the list still ends up
    // with three windows, not doubled entries.
    picker->refresh();
    scan();
    EXPECT_EQ(picker->items().size(), 3);

    picker->refresh();
    picker->panel()->hide();
    // With this window closed a fresh list would have two entries, so a count of three shows that
    // the report was dropped.
    document->close();
    scan();
    EXPECT_EQ(picker->items().size(), 3) << "the sheet had closed";
    picker->panel()->show();

    picker->refresh();
    // The Space changes before the queue is drained, and only the idle run follows. The reading
    // state must therefore end without any report from the scan.
    const quint64 other = desktop().spaces().addSpace(builtIn);
    desktop().spaces().switchTo(other);
    dispatch().runUntilIdle();
    EXPECT_FALSE(picker->reading());
    EXPECT_TRUE(picker->refreshButton()->isEnabled());
    EXPECT_NE(picker->status()->text(), "正在读取窗口…");
    scan();

    picker->refreshButton()->click();
    scan();
    // The Editor's windows stayed on the old Space, while Terminal's window belongs to the other
    // display and is still listed.
    EXPECT_EQ(titles(picker->items()), QStringList{"<b>bash</b>"}) << "the new Space of the built-in display";
    EXPECT_EQ(picker->status()->text(), "1 个窗口 · 选择后右侧即时预览");
}

TEST_F(RegionTemplatePickerTest, WithoutAccessibilityThePickerShowsTheCatalogsReason) {
    // Permission has to be withdrawn before presenting, as that already starts the reading.
    desktop().setAccessibilityTrusted(false);
    auto picker = present();
    scan();
    EXPECT_TRUE(picker->items().isEmpty());
    EXPECT_EQ(picker->status()->text(), "需要辅助功能权限才能读取并选择具体窗口。");
    EXPECT_EQ(picker->status()->toolTip(), "需要辅助功能权限才能读取并选择具体窗口。");
    EXPECT_FALSE(picker->chooseButton()->isEnabled());
}

} // namespace

namespace {

// "从现有窗口新建布局…" on the region page, through the controller.
class RegionCaptureTest : public RegionTemplatePickerTest {
  protected:
    RegionCaptureTest() {
        open({{"left", binding(123, 6144)}});
        // Counts the hot key presses that get as far as the gate, and refuses them. A count that
        // stays at 0 means the keys are held; a rise means they work again.
        quick->canApply = [this] {
            ++gateAsked;
            return false;
        };
    }
    LYRegionTemplatePicker *picker() { return quick->capturePicker(); }
    // Opens the picker with the windows listed and 文稿 selected.
    void pickDocument() {
        regions->captureButton()->click();
        // A failed ASSERT in this helper returns from the helper only, and the calling test goes
        // on. The search leaves 文稿 as the one listed row, so it becomes selected without a click.
        ASSERT_TRUE(picker());
        scan();
        picker()->search()->setText("文稿");
        ASSERT_EQ(picker()->selected()->title, "文稿");
    }
    int gateAsked = 0;
};

TEST_F(RegionCaptureTest, WithoutAccessibilityNothingOpens) {
    desktop().setAccessibilityTrusted(false);
    // The page checks the permission before it opens anything, so the alert hangs on the page's
    // window and not on a picker.
    regions->captureButton()->click();
    EXPECT_FALSE(picker());
    EXPECT_FALSE(quick->editor());
    ASSERT_EQ(alerts().shownAlerts().size(), 1);
    EXPECT_EQ(alerts().shownAlerts().first().detail,
              "需要辅助功能权限才能读取窗口位置，请在系统设置中授权岚页。");
    EXPECT_EQ(alerts().shownAlerts().first().sheetWindow, &host);
}

// A window of 1210 × 756 100 right of and 50 below the corner of the usable
// area, moved once more after the scan: the editor takes the frame read now.
TEST_F(RegionCaptureTest, ThePickedWindowReadAgainOpensInTheEditorAsANewRegion) {
    pickDocument();
    // While the picker is open its panel counts as the page's editor; a second capture or an edit
    // must leave it in place.
    EXPECT_EQ(quick->editor(), picker()->panel());
    EXPECT_EQ(lines.last(), "选中窗口后查看屏幕示意；只保存位置和大小，供当前活动窗口使用。");
    // The picker holds the page's buttons and the hot keys.
    regions->captureButton()->click();
    quick->edit("left");
    EXPECT_EQ(quick->editor(), picker()->panel());
    hotKeys.press(123, 6144);
    EXPECT_EQ(gateAsked, 0);

    // The scan saw 700 × 500 at 100, 150. The editor's numbers below can come only from a second
    // reading made when the button is clicked.
    document->setFrame(QRectF(100, 75, 1210, 756));
    picker()->chooseButton()->click();
    EXPECT_FALSE(picker());
    QLRegionEditor *editor = quick->regionEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(QYAttachedSheet(&host), editor);
    EXPECT_EQ(editor->nameField()->text(), "窗口模式 1");
    // Left, top, width and height relative to the usable area: 75 − 25 = 50 from the top. The
    // stored rect further down keeps the desktop's y of 75.
    EXPECT_EQ(editor->geometryTexts(), (std::array<QString, 4>{"100", "50", "1210", "756"}));
    const QJsonObject draft = *quick->draft();
    // QJsonObject returns its keys sorted, so this list must stay in alphabetical order when a key
    // is added.
    EXPECT_EQ(draft.keys(), (QStringList{"appName", "bundleID", "displayID", "id", "name", "placement",
                                         "rect", "scale", "scope", "screen", "title"}));
    EXPECT_EQ(draft.value("id").toString(), quick->editingID());
    // The length of a UUID written with hyphens and without braces.
    EXPECT_EQ(draft.value("id").toString().size(), 36);
    EXPECT_EQ(draft.value("appName"), "Editor");
    EXPECT_EQ(draft.value("bundleID"), "com.example.editor");
    EXPECT_EQ(draft.value("title"), "文稿");
    EXPECT_EQ(draft.value("displayID"), LYPlatform().displays().uuid(builtIn));
    EXPECT_EQ(draft.value("screen").toObject(), sampleRect(0, 25, 1512, 887));
    EXPECT_EQ(draft.value("placement"), "original");
    EXPECT_EQ(draft.value("scale"), false);
    EXPECT_EQ(draft.value("scope"), "active");

    // Saved without a key, it is the first region.
    for (QPushButton *button : editor->findChildren<QPushButton *>())
        if (button->text() == "保存并启用")
            button->click();
    // The "left" entry from the constructor is a binding and does not count among the regions.
    ASSERT_EQ(stored().value("regions").toArray().size(), 1);
    EXPECT_EQ(stored().value("regions").toArray().first().toObject().value("rect").toObject(),
              sampleRect(100, 75, 1210, 756));
    EXPECT_EQ(lines.last(), "已保存；此项未分配快捷键。");
    EXPECT_EQ(cards(regions).size(), 1);
}

TEST_F(RegionCaptureTest, AWindowClosedMeanwhileLeavesThePickerOpenWithAnAlertOnIt) {
    pickDocument();
    // Closed after the scan, so the picker still lists it, and the failure appears when the window
    // is read again on choosing. The alert belongs to the picker's panel, where the user can
    // refresh and choose another.
    document->close();
    picker()->chooseButton()->click();
    ASSERT_TRUE(picker());
    EXPECT_TRUE(picker()->panel()->isVisible());
    EXPECT_FALSE(quick->regionEditor());
    ASSERT_EQ(alerts().shownAlerts().size(), 1);
    EXPECT_EQ(alerts().shownAlerts().first().detail, "模板窗口已关闭或不是普通窗口，请刷新后重新选择。");
    EXPECT_EQ(alerts().shownAlerts().first().sheetWindow, picker()->panel());
}

TEST_F(RegionCaptureTest, CancellingOrStoppingClosesThePickerAndTheHotKeysComeBack) {
    pickDocument();
    // The same key is pressed before and after the rejection: the gate is not asked while the
    // picker is open and is asked once afterwards.
    hotKeys.press(123, 6144);
    EXPECT_EQ(gateAsked, 0);
    picker()->panel()->reject(); // Escape
    EXPECT_FALSE(picker());
    EXPECT_FALSE(quick->editor());
    EXPECT_FALSE(QYAttachedSheet(&host));
    hotKeys.press(123, 6144);
    EXPECT_EQ(gateAsked, 1);

    regions->captureButton()->click();
    ASSERT_TRUE(picker());
    // Stopped while the new picker's reading is pending. The scan after it delivers the late
    // report, which must not bring any editor back.
    quick->stop();
    EXPECT_FALSE(picker());
    EXPECT_FALSE(QYAttachedSheet(&host));
    scan();
    EXPECT_FALSE(quick->editorVisible());
}

} // namespace
