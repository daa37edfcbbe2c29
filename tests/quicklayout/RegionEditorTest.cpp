/*
 * Tests the editor for regions and hot keys, first its plain functions for geometry and key
 * choices, then the dialog opened from the pages. The fixture starts with one stored region, r1,
 * bound to ⌃⌥A. A dialog test opens the editor with a row's key button, fills in fields through
 * small helpers and presses save. What follows is checked in the alerts if the input was refused,
 * or in the file, the registered hot keys and the page if it was accepted.
 */
#include "platform/HotKeys.h"
#include "quicklayout/LYRegionMapView.h"
#include "quicklayout/QLRegionDraft.h"
#include "quicklayout/QLRegionEditor.h"
#include "quicklayout/QuickLayoutPageFixture.h"
#include "support/LYBareKeyNames.h"
#include "ui/LYKeyEventCode.h"
#include "ui/QYOwnWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr int ControlOption = 4096 | 2048;
// Runs from -1920 to 0 across and from 25 to 1080 down. The geometry fields hold offsets from its
// top left corner, not global coordinates.
const QRectF Usable(-1920, 25, 1920, 1055);

// Texts are trimmed and must each be a finite number as a whole: 12a, an empty field, nan and
// 1e400, which overflows a double, are invalid. The limits are inclusive, so the full area 0, 0,
// 1920, 1055 passes. One unit too far fails: 300 + 756 is 1056 against a height of 1055, and 1121
// + 800 is 1921 against a width of 1920.
TEST(RegionGeometryTest, FieldsReadAsWholeFiniteNumbersAndARectInsideTheUsableArea) {
    const QString invalid = "位置与尺寸请输入有效数字。";
    const QString outside = "请将区域放在模板显示器可用范围内，宽度至少 80、高度至少 60。";
    struct Case {
        std::array<QString, 4> texts;
        QString error; // empty: accepted
        QRectF rect{};
    };
    const Case cases[] = {
        {{"100", "50", "1210", "756"}, "", QRectF(-1820, 75, 1210, 756)},
        {{" 100\n", "\t50 ", "1210.5", "756"}, "", QRectF(-1820, 75, 1210.5, 756)},
        {{"0", "0", "1920", "1055"}, "", Usable},
        {{"12a", "50", "1210", "756"}, invalid},
        {{"100", "", "1210", "756"}, invalid},
        {{"100", "50", "1e400", "756"}, invalid},
        {{"100", "50", "nan", "756"}, invalid},
        {{"100", "50", "79", "756"}, outside},
        {{"100", "50", "1210", "59"}, outside},
        {{"100", "300", "1210", "756"}, outside},
        {{"-1", "0", "800", "600"}, outside},
        {{"1121", "0", "800", "600"}, outside},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texts[0].toStdString() + " " + c.texts[1].toStdString() + " " +
                     c.texts[2].toStdString() + " " + c.texts[3].toStdString());
        // An arbitrary start value that shows whether a refusal wrote to the output. Callers may
        // rely on the rectangle staying as it was.
        QRectF rect(1, 2, 3, 4);
        LYError error;
        EXPECT_EQ(QLReadGeometry(c.texts, Usable, &rect, &error), c.error.isEmpty());
        EXPECT_EQ(error.description, c.error);
        if (c.error.isEmpty())
            EXPECT_EQ(rect, c.rect);
        else
            EXPECT_EQ(rect, QRectF(1, 2, 3, 4)) << "left as it was";
    }
    // Offsets are rounded to whole numbers: -1820.4 + 1920 is 99.6 and gives 100, and 75.6 - 25 is
    // 50.6 and gives 51.
    EXPECT_EQ(QLGeometryTexts(QRectF(-1820.4, 75.6, 1210, 756), Usable),
              (std::array<QString, 4>{"100", "51", "1210", "756"}));
}

TEST(RegionGeometryTest, TheKeyChoicesComeInMenuOrderWithTheirCodes) {
    const QList<QLKeyChoice> &choices = QLKeyChoices();
    // One entry for no key, then 11 named keys, 26 letters, 10 digits and 12 function keys. Their
    // sums give the positions checked at the end: A at 1 + 11 = 12, 0 at 12 + 26 = 38 and F1 at 38
    // + 10 = 48.
    ASSERT_EQ(choices.size(), 1 + 11 + 26 + 10 + 12);
    EXPECT_EQ(choices.first().title, "不设置");
    // The entry for no key carries an empty optional and not 0, because 0 is the code of A.
    EXPECT_FALSE(choices.first().keyCode);
    // Codes follow no order that could be computed from the menu, for instance A is 0 and Z is 6,
    // so samples from each group are compared one by one.
    const std::pair<QString, quint32> expected[] = {{"←", 123},     {"↑", 126},  {"空格", 49}, {"回车", 36},
                                                    {"Delete", 51}, {"A", 0},    {"Z", 6},     {"0", 29},
                                                    {"9", 25},      {"F1", 122}, {"F5", 96},   {"F12", 111}};
    for (const auto &[title, code] : expected) {
        const auto found = std::find_if(choices.begin(), choices.end(),
                                        [&](const QLKeyChoice &c) { return c.title == title; });
        ASSERT_NE(found, choices.end()) << title.toStdString();
        EXPECT_EQ(found->keyCode, code) << title.toStdString();
    }
    EXPECT_EQ(choices[12].title, "A");
    EXPECT_EQ(choices[38].title, "0");
    EXPECT_EQ(choices[48].title, "F1");
}

// A region sampled 100 right of and 50 below the corner of its usable area,
// on the target display, scaled, bound to ⌃⌥A.
QJsonObject storedRegion() {
    QJsonObject region = sampleRegion("r1");
    region["rect"] = sampleRect(-1820, 75, 1210, 756);
    region["screen"] = sampleRect(-1920, 25, 1920, 1055);
    region["placement"] = "current";
    // A bool here, and application as the scope below, so that the save test can show both being
    // rewritten: the scale as a number, the scope as active.
    region["scale"] = true;
    region["scope"] = "application";
    return region;
}

class RegionEditorTest : public QuickLayoutPageFixture {
  protected:
    RegionEditorTest() {
        QJsonObject a = binding(0, ControlOption);
        a["label"] = "A";
        open({{"r1", a}}, {storedRegion()});
        // Counts how often a hot key gets as far as asking whether it may act, and refuses each
        // time so that nothing is applied. It belongs to this one LYQuickLayout, so a test that
        // calls open() again runs without it.
        quick->canApply = [this] {
            ++gateAsked;
            return false;
        };
    }
    // Asked anew on each call, because the editor goes away when it is closed; a kept pointer is
    // good only while the dialog is open.
    QLRegionEditor *editor() { return quick->regionEditor(); }
    void openRegion() {
        button(regions, "r1")->click();
        ASSERT_TRUE(editor());
    }
    // Fields are numbered x, y, width, height. setText() sends textChanged but not textEdited, and
    // the preview has to follow it.
    void type(int field, const QString &text) { editor()->geometryField(field)->setText(text); }
    // Modifier boxes are numbered ⌃ 0, ⌥ 1, ⇧ 2, ⌘ 3, so {0, 1} gives ControlOption and {0, 3}
    // gives 4096 | 256. Boxes not listed are unchecked. The title has to equal the text shown in
    // the popup, which for code 51 is Delete（Backspace） and not Delete.
    void chooseKey(const QString &title, std::initializer_list<int> modifiers) {
        editor()->keyPopup()->setCurrentText(title);
        for (int i = 0; i < 4; ++i)
            editor()->modifier(i)->setChecked(std::find(modifiers.begin(), modifiers.end(), i) !=
                                              modifiers.end());
    }
    // The save button.
    void save() {
        // Returns with the click itself, since a successful save closes the editor whose buttons
        // are being walked.
        for (QPushButton *button : editor()->findChildren<QPushButton *>())
            if (button->text() == "保存并启用")
                return button->click();
        FAIL() << "no save button";
    }
    // An empty string means that no alert has been shown so far.
    QString lastAlert() {
        return alerts().shownAlerts().isEmpty() ? QString() : alerts().shownAlerts().last().detail;
    }

    int gateAsked = 0;
};

TEST_F(RegionEditorTest, ARegionsKeyButtonOpensTheFullEditorAsASheetWithTheStoredValues) {
    openRegion();
    QLRegionEditor *panel = editor();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(QYAttachedSheet(&host), panel);
    EXPECT_EQ(panel->windowTitle(), "保存为通用窗口模式");
    EXPECT_EQ(panel->size(), QSize(660, 600));
    EXPECT_EQ(panel->nameField()->text(), "写作区");
    // Global -1820, 75 appears as 100, 50, measured from the corner of the stored screen, while
    // the preview below keeps the global rectangle.
    EXPECT_EQ(panel->geometryTexts(), (std::array<QString, 4>{"100", "50", "1210", "756"}));
    EXPECT_EQ(panel->geometryField(2)->accessibleName(), "宽度");
    EXPECT_EQ(panel->placementPopup()->currentText(), "当前窗口所在显示器");
    EXPECT_TRUE(panel->scaleCheck()->isChecked());
    EXPECT_EQ(panel->keyPopup()->currentText(), "A");
    EXPECT_EQ(panel->modifierMask(), quint32(ControlOption));
    EXPECT_TRUE(panel->preview()->detailed());
    EXPECT_EQ(panel->preview()->screen(), Usable);
    EXPECT_EQ(panel->preview()->target(), QRectF(-1820, 75, 1210, 756));
    EXPECT_EQ(quick->editingID(), "r1");

    // While it is open the page's buttons and the hot keys stand still.
    quick->edit("left");
    EXPECT_EQ(editor(), panel);
    EXPECT_EQ(quick->editingID(), "r1");
    hotKeys.press(0, ControlOption);
    // The press never reached canApply, so it was stopped before any attempt to apply.
    EXPECT_EQ(gateAsked, 0);
    // Queues the answer that would delete. If remove() did ask, the region would be gone, but no
    // alert appears at all.
    alerts().answerNextAlert(0);
    quick->remove("r1");
    EXPECT_TRUE(alerts().shownAlerts().isEmpty());

    quick->cancelEditor();
    // Lets pending work run, as the editor and its sheet are checked to be gone only after that.
    dispatch().runUntilIdle();
    EXPECT_FALSE(quick->editor());
    EXPECT_FALSE(QYAttachedSheet(&host));
    hotKeys.press(0, ControlOption);
    // The same press now gets through, so closing the editor has released the hot keys again.
    EXPECT_EQ(gateAsked, 1);
}

TEST_F(RegionEditorTest, ThePreviewFollowsValidGeometryOnly) {
    openRegion();
    type(2, "1000");
    EXPECT_EQ(editor()->preview()->target(), QRectF(-1820, 75, 1000, 756));
    // 79 is under the least width of 80. The preview keeps the last accepted rectangle, the one
    // 1000 wide, and neither clears nor follows the text.
    type(2, "79");
    EXPECT_EQ(editor()->preview()->target(), QRectF(-1820, 75, 1000, 756));
    type(1, "400");
    EXPECT_EQ(editor()->preview()->target(), QRectF(-1820, 75, 1000, 756)) << "below the usable area";
}

// Each refusal shows as an alert on the editor, which stays open with the
// user's input; the file is not touched.
TEST_F(RegionEditorTest, RefusedInputKeepsTheEditorOpenAndTheFileAsItWas) {
    const QByteArray before = LYReadTestFile(storePath());
    openRegion();
    struct Case {
        const char *name;
        std::function<void()> change;
        QString alert;
    };
    // Each entry makes a single field wrong and names the exact alert for it. Shift with B fails
    // for want of another modifier; ⌘W is a complete combination but already closes windows.
    const Case cases[] = {
        {"blank name", [&] { editor()->nameField()->setText(" \n "); }, "请填写区域名称。"},
        {"letters", [&] { type(0, "12a"); }, "位置与尺寸请输入有效数字。"},
        {"too narrow", [&] { type(2, "79"); },
         "请将区域放在模板显示器可用范围内，宽度至少 80、高度至少 60。"},
        {"shift alone", [&] { chooseKey("B", {2}); },
         "请使用 ⌘ Command（Ctrl）、⌃ Control（Super）或 ⌥ Option（Alt）加按键的组合。"},
        {"a reserved command", [&] { chooseKey("W", {3}); }, "⌘W（Ctrl+W）关闭窗口"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // Taken after the change and before the save, so that it holds the refused text itself,
        // such as 12a.
        const std::array<QString, 4> typed = editor()->geometryTexts();
        save();
        EXPECT_EQ(lastAlert(), c.alert);
        EXPECT_EQ(alerts().shownAlerts().last().sheetWindow, editor()) << "on the editor";
        EXPECT_TRUE(editor() && editor()->isVisible());
        EXPECT_EQ(editor()->geometryTexts(), typed);
        EXPECT_EQ(LYReadTestFile(storePath()), before);
        // Back to what was stored.
        editor()->nameField()->setText("写作区");
        for (int i = 0; i < 4; ++i)
            type(i, std::array<QString, 4>{"100", "50", "1210", "756"}[size_t(i)]);
        chooseKey("A", {0, 1});
    }
    EXPECT_TRUE(hotKeys.registrationFor(0, ControlOption)) << "the stored hot key stays";
}

TEST_F(RegionEditorTest, SavingStoresTheRegionWithNumbersForScaleAndItsHotKey) {
    openRegion();
    editor()->nameField()->setText("  宽屏写作 ");
    // Offsets 0, 0 and height 1055 put the region in the corner at full height. With the width
    // left at 1210 it is stored as -1920, 25, 1210, 1055.
    type(0, "0");
    type(1, "0");
    type(3, "1055");
    // The first entry of the popup is the display the region was sampled on, stored as original.
    editor()->placementPopup()->setCurrentIndex(0);
    editor()->scaleCheck()->setChecked(false);
    chooseKey("F5", {0, 3});
    save();
    ASSERT_TRUE(alerts().shownAlerts().isEmpty()) << lastAlert().toStdString();

    const QJsonObject region = stored().value("regions").toArray().first().toObject();
    // The blanks around the typed name are trimmed before it is stored.
    EXPECT_EQ(region.value("name"), "宽屏写作");
    EXPECT_EQ(region.value("rect").toObject(), sampleRect(-1920, 25, 1210, 1055));
    EXPECT_EQ(region.value("scope"), "active") << "whatever it was stored with";
    EXPECT_EQ(region.value("placement"), "original");
    // The type is checked apart from the value, because the region was loaded with the bool true
    // and must be written back as a number.
    EXPECT_TRUE(region.value("scale").isDouble());
    EXPECT_EQ(region.value("scale"), 0);
    EXPECT_EQ(region.value("bundleID"), "fixture") << "the sample's own fields stay";
    EXPECT_EQ(stored().value("bindings").toObject().value("r1").toObject(),
              (QJsonObject{{"keyCode", 96}, {"modifiers", 4096 | 256}, {"label", "F5"}}));
    EXPECT_TRUE(hotKeys.registrationFor(96, 4096 | 256));
    // Saving a new combination has to release the old one, or both would trigger the region.
    EXPECT_FALSE(hotKeys.registrationFor(0, ControlOption));
    EXPECT_FALSE(quick->editorVisible());
    EXPECT_FALSE(quick->draft());
    EXPECT_EQ(lines.last(), "快捷键已保存并启用。切换到目标窗口即可使用。");
    EXPECT_EQ(button(regions, "r1")->text(), "⌃⌘F5（Super+Ctrl+F5）");
    EXPECT_EQ(texts(cards(regions).first()).first(), "宽屏写作");
}

TEST_F(RegionEditorTest, AKeyNotAmongTheChoicesOpensAsNoneAndSavingClearsIt) {
    // Replaces the fixture's document. Code 106 can be stored and registered but is missing from
    // the key choices, so the popup has nothing to select for it.
    open({{"r1", binding(106, ControlOption)}}, {storedRegion()});
    ASSERT_TRUE(hotKeys.registrationFor(106, ControlOption));
    openRegion();
    EXPECT_EQ(editor()->keyPopup()->currentText(), "不设置");
    save();
    // Saving with 不设置 removes the binding's entry altogether, while the region itself stays.
    EXPECT_TRUE(stored().value("bindings").toObject().isEmpty());
    EXPECT_EQ(stored().value("regions").toArray().size(), 1);
    EXPECT_FALSE(hotKeys.registrationFor(106, ControlOption));
    EXPECT_EQ(lines.last(), "已保存；此项未分配快捷键。");
    EXPECT_EQ(button(regions, "r1")->text(), "设置快捷键…");
}

TEST_F(RegionEditorTest, APlacesKeyButtonOpensTheShortHotKeyEditor) {
    button(presets, "left")->click();
    QLRegionEditor *panel = editor();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->full());
    // A draft belongs to a region. A built-in place has no geometry to edit, so there is none and
    // the dialog shows no text fields.
    EXPECT_FALSE(quick->draft());
    EXPECT_EQ(panel->windowTitle(), "左半屏");
    EXPECT_EQ(panel->size(), QSize(660, 230));
    EXPECT_TRUE(panel->findChildren<QLineEdit *>().isEmpty());
    EXPECT_EQ(panel->keyPopup()->currentText(), "不设置");

    chooseKey("←", {0, 1});
    save();
    EXPECT_EQ(stored().value("bindings").toObject().value("left").toObject(),
              (QJsonObject{{"keyCode", 123}, {"modifiers", ControlOption}, {"label", "←"}}));
    EXPECT_EQ(button(presets, "left")->text(), "⌃⌥←（Super+Alt+←）");
    EXPECT_TRUE(hotKeys.registrationFor(123, ControlOption));

    // The same combination for a second action is refused, and the alert names its present owner
    // by title. The editor stays open after that, so the test has to close it itself.
    button(presets, "right")->click();
    chooseKey("←", {0, 1});
    save();
    EXPECT_EQ(lastAlert(), "已分配给“左半屏”。");
    editor()->reject();
    EXPECT_FALSE(quick->editorVisible());
    EXPECT_FALSE(stored().value("bindings").toObject().contains("right"));
}

// Every key and modifier of the dialog, its key list and its hint among them,
// is named by the key to press on this keyboard; the Mac's Delete is Backspace.
TEST_F(RegionEditorTest, TheDialogNamesEveryKeyAsThisKeyboardDoes) {
    openRegion();
    const QList<QLKeyChoice> &choices = QLKeyChoices();
    const auto deleteKey =
        std::find_if(choices.begin(), choices.end(), [](const QLKeyChoice &c) { return c.keyCode == 51u; });
    ASSERT_NE(deleteKey, choices.end());
    // Popup rows stand in the order of QLKeyChoices(), so a position in the list is also the row
    // in the popup.
    EXPECT_EQ(editor()->keyPopup()->itemText(int(deleteKey - choices.begin())), "Delete（Backspace）");
    EXPECT_LE(editor()->keyPopup()->sizeHint().width(), editor()->keyPopup()->width())
        << "no key name is cut off";
    // Gathers the texts the dialog shows and expects no Mac key name without its Linux name beside
    // it.
    EXPECT_EQ(LYBareMacKeyNames(LYShownTexts(editor())), QStringList());
}

// On Linux a person needs the key each Mac modifier is: every check box
// names one, and pressing that key gives the modifier the box stands for.
TEST_F(RegionEditorTest, EachModifierBoxNamesTheLinuxKeyThatGivesIt) {
    button(presets, "left")->click();
    ASSERT_TRUE(editor());
    const std::pair<const char *, Qt::Key> linuxKeys[] = {{"Super", Qt::Key_Super_L},
                                                          {"Alt", Qt::Key_Alt},
                                                          {"Ctrl", Qt::Key_Control},
                                                          {"Shift", Qt::Key_Shift}};
    for (int i = 0; i < 4; ++i) {
        // Checks box i alone, so modifierMask() is the value of that single box.
        chooseKey("←", {i});
        const QString title = editor()->modifier(i)->text();
        SCOPED_TRACE(title.toStdString());
        int named = 0;
        for (const auto &[name, key] : linuxKeys) {
            if (!title.contains(QLatin1String(name)))
                continue;
            ++named;
            // The event carries no modifiers of its own, so the flags have to be derived from the
            // key that is pressed.
            const QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            const std::optional<InputEvent> event = LYInputEventForKey(&press);
            ASSERT_TRUE(event);
            EXPECT_EQ(LYCarbonModifiersForEventFlags(event->flags), editor()->modifierMask()) << name;
        }
        // Counting catches both a box that names no Linux key, for which the loop would check
        // nothing, and one that names two.
        EXPECT_EQ(named, 1);
    }
}

} // namespace
