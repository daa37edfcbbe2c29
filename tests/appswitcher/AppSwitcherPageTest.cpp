/*
 * Drives the app switcher's settings page through its own widgets on a simulated desktop, then
 * compares the JSON file on disk, the widgets' texts and the alerts that were shown. Tests prepare
 * running applications, preferences or held hot keys, then call open(), which writes the settings
 * file, builds the switcher and fetches its page. Actions go through click() and choose(), and
 * stored() reads the file again afterwards, so a value counts as saved only once it is on disk. An
 * answer to a question has to be queued before the action that raises it, because the alert is
 * answered while that action runs. Refusals are mostly proved by comparing the file's bytes before
 * and after.
 */
#include "AppSwitcherFixture.h"
#include "ManicoFixtures.h"
#include "support/LYBareKeyNames.h"
#include "support/LYDrawnText.h"
#include "support/LYTestFiles.h"

#include "appswitcher/LYAppBar.h"
#include "appswitcher/LYAppSwitcher.h"
#include "appswitcher/LYAppSwitcherPage.h"
#include "appswitcher/LYReadManico.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "base/LYJsonFile.h"
#include "base/LYPaths.h"
#include "base/QYIsolatedName.h"
#include "input/LYEventHub.h"
#include "input/LYPhysicalKeys.h"
#include "platform/host/HostPreferences.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimBundles.h"
#include "platform/sim/SimHotKeys.h"
#include "support/LYGrabFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>

namespace {

// Each modifier is one bit, so combinations are sums: Command plus ControlOption gives 0x1C0000,
// the ⌃⌥⌘ mask a later test writes out as a number.
constexpr qint64 Command = 0x100000;
constexpr qint64 ControlOption = 0xC0000;
constexpr qint64 ControlShift = 0x60000;

const QString kDelayRefusal = "显示延迟请输入 0 到 1.5 之间的秒数。输入后按回车保存。";

// Starts from the default settings and replaces just the mode and the list, so every other value,
// such as the bar's combination and the delay, is the default unless the test sets it afterwards.
QJsonObject custom(const QJsonArray &applications) {
    QJsonObject settings = LYDefaultSwitcherSettings();
    settings["mode"] = LYModeCustom;
    settings["applications"] = applications;
    return settings;
}

// The entry is taken by value, so the caller's object keeps its state and the call can be nested
// inside a list. An entry without this field is one that is reached through the app bar only.
QJsonObject withModifiers(QJsonObject entry, qint64 modifiers) {
    entry["shortcutModifiers"] = modifiers;
    return entry;
}

QStringList bundlesOf(const QJsonArray &entries) {
    QStringList bundles;
    for (const QJsonValue &entry : entries)
        bundles << entry["bundleID"].toString();
    return bundles;
}

QStringList keysOf(const QJsonArray &entries) {
    QStringList keys;
    for (const QJsonValue &entry : entries)
        keys << entry["key"].toString();
    return keys;
}

// Lists the items in pop-up order, which lets tests check both the wording and the position of a
// choice.
QStringList itemTexts(const QComboBox *box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// What the user does with a pop-up: chooses an item.
void choose(QComboBox *box, const QString &text) {
    // An exact item text is needed, including the modifiers in it. The assertion leaves only this
    // helper when the text is missing; the calling test goes on with the failure recorded.
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    // Setting the index from code does not emit activated(), which Qt keeps for choices made by
    // the user. The signal is therefore emitted by hand, after the index is set, so that a slot
    // reading the current item sees the new one.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

class AppSwitcherPageTest : public AppSwitcherFixture {
  protected:
    // The display is added before any test body runs, so the switcher never starts on a desktop
    // without this 1440 by 900 screen.
    AppSwitcherPageTest() { desktop().addDisplay({QRectF(0, 0, 1440, 900)}); }
    // The switcher is destroyed here, while the desktop of the base fixture still exists. The two
    // plain pointers to its view and page are not usable after this.
    ~AppSwitcherPageTest() override { switcher.reset(); }

    // Without settings no file is written and the switcher starts from its defaults. With settings
    // the file has to be in place before the switcher is built, and the hub's start-up work is run
    // to its end before the view is fetched, so tests begin in a settled state.
    void open(const std::optional<QJsonObject> &settings = std::nullopt) {
        if (settings) {
            ASSERT_TRUE(QDir().mkpath(LYDataFolder()));
            LYWriteTestFile(path(), LYPrettyJson(*settings));
        }
        switcher = std::make_unique<LYAppSwitcher>(path(), LYDataFile("shortcut-health.log"));
        switcher->hub().start();
        dispatch().runUntilIdle();
        pageView = switcher->embeddedViewForWindow(nullptr);
        page = switcher->page();
    }

    static QString path() { return LYDataFile("switcher.json"); }
    // Parses the file anew on each call. Text that is not a JSON object gives an empty object, so
    // a missing number reads as 0 and a missing list as empty rather than failing by itself.
    static QJsonObject stored() { return QJsonDocument::fromJson(LYReadTestFile(path())).object(); }
    QJsonArray storedApplications() { return stored()["applications"].toArray(); }

    // Finds a button by its present text, so a button whose title changes with the state has to be
    // looked up by the new title. The first match is returned.
    QPushButton *button(const QString &title) const {
        for (QPushButton *candidate : pageView->findChildren<QPushButton *>())
            if (candidate->text() == title)
                return candidate;
        ADD_FAILURE() << "no button " << title.toStdString();
        return nullptr;
    }
    void click(const QString &title) { button(title)->click(); }
    // Alert texts the app switcher showed (the message of a swap question).
    QStringList alerts() {
        // The list grows over the whole test and is not emptied by reading it. Tests therefore
        // compare the full list, its size or its last text.
        QStringList texts;
        // Alerts titled "应用切换设置" carry their real text in the detail; for the others, such as a
        // swap question, the message itself is the text.
        for (const LYAlert &alert : desktop().alerts().shownAlerts())
            texts << (alert.message == "应用切换设置" ? alert.detail : alert.message);
        return texts;
    }

    // Empty until open() is called; it owns the view and page that the two pointers below refer
    // to.
    std::unique_ptr<LYAppSwitcher> switcher;
    QWidget *pageView = nullptr; // lives as long as the switcher
    LYAppSwitcherPage *page = nullptr;
};

// The numbers add up to the limit of 36 keys: two running applications take "1" and "2", one from
// the open panel takes "3", and 33 of the forty further entries fill the rest.
TEST_F(AppSwitcherPageTest, AddingGivesFreeKeysInOrderSwitchesToTheCustomListAndStopsAt36) {
    open();
    ASSERT_EQ(page->modePopup()->currentIndex(), LYModeRunning);
    launch("test.b", "B");
    launch("test.a", "A");
    click("添加运行应用");
    EXPECT_EQ(stored()["mode"].toInt(), LYModeCustom);
    EXPECT_EQ(page->modePopup()->currentText(), "自定义应用与键位");
    EXPECT_EQ(keysOf(storedApplications()), (QStringList{"1", "2"}));
    EXPECT_EQ(page->table()->rowCount(), 2);

    // Through the open panel: a listed application and a file that is no bundle are dropped.
    desktop().bundles().install("/Applications/C.app", "test.c");
    // Of the three chosen files only C.app is new. A.app is the path of the running application
    // already listed, and the text file has no bundle, so a single entry is added and gets the
    // next free key, "3".
    desktop().alerts().answerNextOpenPanel({"/Applications/A.app", "/Applications/C.app", "/tmp/readme.txt"});
    click("添加应用…");
    const LYOpenPanel panel = std::get<LYOpenPanel>(desktop().alerts().shown().last());
    EXPECT_EQ(panel.message, "选择要快速切换的应用");
    EXPECT_TRUE(panel.allowsMultipleSelection);
    EXPECT_FALSE(panel.canChooseDirectories);
    EXPECT_EQ(bundlesOf(storedApplications()).last(), "test.c");
    EXPECT_EQ(keysOf(storedApplications()).last(), "3");
    EXPECT_TRUE(alerts().isEmpty());

    // Three entries are listed, so 36 - 3 = 33 of these fit and seven are left out. The call still
    // adds what it can and reports the rest, instead of refusing the whole batch.
    QJsonArray forty;
    for (int i = 0; i < 40; ++i)
        forty.append(entryFor(QString("many.%1").arg(i), QString("M%1").arg(i)));
    page->addEntries(forty);
    EXPECT_EQ(storedApplications().size(), 36);
    EXPECT_EQ(keysOf(storedApplications()), LYKeyOrder());
    // With the list full, a new application meets the limit, while one already listed gets the
    // message that there is nothing to add. The two cases must stay distinct even though neither
    // changes the list.
    page->addEntries(QJsonArray{entryFor("one.more", "More")});
    page->addEntries(QJsonArray{entryFor("test.a", "A")});
    // The texts are compared exactly and in order, including the space at the end of the last one.
    EXPECT_EQ(alerts(), (QStringList{"已添加前 36 个可分配应用，其余应用未添加。",
                                     "自定义列表最多支持 36 个独立字母或数字键位。",
                                     "没有可新增的应用，所选应用已在列表中或不支持添加。 "}));
    EXPECT_EQ(storedApplications().size(), 36);
}

TEST_F(AppSwitcherPageTest, MovingAndRemovingFollowTheSelectionInTheCustomListOnly) {
    open(custom(
        {application("test.a", "1", "A"), application("test.b", "2", "B"), application("test.c", "3", "C")}));
    // Reads up, down and remove in that order, looking the buttons up each time so the result
    // reflects the present selection.
    const auto enabled = [this] {
        return QList<bool>{button("上移")->isEnabled(), button("下移")->isEnabled(),
                           button("移除")->isEnabled()};
    };
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false})) << "nothing selected";
    page->table()->selectRow(0);
    EXPECT_EQ(enabled(), (QList<bool>{false, true, true}));

    // The row moves as a whole: A1 B2 C3 becomes B2 A1 C3. Keys are not dealt out again by
    // position, so a shortcut the user knows keeps opening the same application.
    click("下移");
    EXPECT_EQ(bundlesOf(storedApplications()), (QStringList{"test.b", "test.a", "test.c"}));
    EXPECT_EQ(keysOf(storedApplications()), (QStringList{"2", "1", "3"}))
        << "keys travel with their applications";
    EXPECT_EQ(page->table()->selectedRow(), 1) << "the moved row stays selected";
    // The second move gives B C A with A at the end, where only moving down is ruled out. Moving
    // up again restores B A C, so row 0 below is B.
    click("下移");
    EXPECT_EQ(page->table()->selectedRow(), 2);
    EXPECT_EQ(enabled(), (QList<bool>{true, false, true}));
    click("上移");
    EXPECT_EQ(bundlesOf(storedApplications()), (QStringList{"test.b", "test.a", "test.c"}));

    page->table()->selectRow(0);
    click("移除");
    EXPECT_EQ(bundlesOf(storedApplications()), (QStringList{"test.a", "test.c"}));
    EXPECT_TRUE(alerts().isEmpty()) << "no confirmation";

    // The automatic modes list their candidates: nothing moves, nothing is removed.
    choose(page->modePopup(), "最近使用的运行应用");
    launch("run.x", "X");
    dispatch().runUntilIdle();
    ASSERT_GT(page->table()->rowCount(), 0);
    page->table()->selectRow(0);
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false}));
    EXPECT_FALSE(page->table()->modifiersPopup(0)->isEnabled());
    // These are called directly because a click on a disabled button does nothing. The methods
    // have to refuse by themselves in an automatic mode, or the stored custom list would change
    // while another list is on screen.
    page->moveSelection(+1);
    page->removeApplication();
    EXPECT_EQ(bundlesOf(storedApplications()), (QStringList{"test.a", "test.c"}))
        << "the custom list is kept";
    choose(page->modePopup(), "自定义应用与键位");
    EXPECT_EQ(bundlesOf(page->tableEntries()), (QStringList{"test.a", "test.c"}));
}

// Row 0 has the ⌘ modifier and row 1 has none, so their key pop-ups word the same keys
// differently: "⌘2（Ctrl+2）" in one and a plain "Z" in the other.
TEST_F(AppSwitcherPageTest, TakingAnotherApplicationsKeyAsksAndSwapsOnlyWhenConfirmed) {
    open(custom({withModifiers(application("test.a", "1", "A"), Command), application("test.b", "2", "B")}));
    QComboBox *keyOfA = page->table()->keyPopup(0);
    EXPECT_EQ(keyOfA->currentText(), "⌘1（Ctrl+1）") << "keys show the application's modifiers";
    EXPECT_EQ(keyOfA->count(), 36);

    choose(keyOfA, "⌘2（Ctrl+2）"); // not confirmed: the alert answers its last button
    EXPECT_EQ(alerts(), QStringList{"按键 2 已分配给“" + QYIsolatedName("B") + "”"});
    EXPECT_EQ(keysOf(storedApplications()), (QStringList{"1", "2"}));
    // After a refusal the pop-up must show the stored key again, not the choice that was turned
    // down. It is fetched from the table once more so the check reads what the table holds now.
    EXPECT_EQ(page->table()->keyPopup(0)->currentText(), "⌘1（Ctrl+1）");

    // Answer 0 confirms the swap. A takes 2 and B receives A's old 1, so the keys in list order
    // read "2", "1" and no two applications share a key.
    desktop().alerts().answerNextAlert(0);
    choose(page->table()->keyPopup(0), "⌘2（Ctrl+2）");
    EXPECT_EQ(keysOf(storedApplications()), (QStringList{"2", "1"}));
    // Z is free, so B gets it without a question; the alert count stays at two, one for the
    // refused swap and one for the confirmed one.
    choose(page->table()->keyPopup(1), "Z");
    EXPECT_EQ(keysOf(storedApplications()), (QStringList{"2", "Z"}));
    EXPECT_EQ(alerts().size(), 2);
}

// In the automatic list a chosen key is kept in "keyOverrides" by bundle identifier, apart from
// the custom list. Applications without an entry there get their key automatically.
TEST_F(AppSwitcherPageTest, FixedKeysOfTheAutomaticListSwapOrGoBackToAutomatic) {
    launch("run.a", "A");
    launch("run.b", "B");
    open();
    ASSERT_EQ(page->table()->rowCount(), 2);
    // Rows are found by bundle identifier each time, so the test does not depend on the order in
    // which the running applications are listed.
    const auto row = [this](const QString &bundleID) {
        return int(bundlesOf(page->tableEntries()).indexOf(bundleID));
    };
    QComboBox *keyOfA = page->table()->keyPopup(row("run.a"));
    EXPECT_TRUE(keyOfA->currentText().startsWith("自动 · ")) << keyOfA->currentText().toStdString();
    // Item 0 stands for the automatic key and is skipped; the items after it are the full key
    // order. Once a key is fixed, the same position offers the way back to automatic.
    EXPECT_EQ(itemTexts(keyOfA).mid(1), LYKeyOrder());

    choose(keyOfA, "Q");
    EXPECT_EQ(stored()["keyOverrides"].toObject(), (QJsonObject{{"run.a", "Q"}}));
    EXPECT_EQ(page->table()->keyPopup(row("run.a"))->itemText(0), "恢复自动分配");

    // B had no fixed key: A goes back to automatic.
    desktop().alerts().answerNextAlert(0);
    // Only A's entry exists, {"run.a": "Q"}. B takes Q and has no fixed key to hand over, so A's
    // entry is removed and {"run.b": "Q"} is left.
    choose(page->table()->keyPopup(row("run.b")), "Q");
    EXPECT_EQ(alerts(), QStringList{"按键 Q 已分配给“" + QYIsolatedName("A") + "”"});
    EXPECT_EQ(stored()["keyOverrides"].toObject(), (QJsonObject{{"run.b", "Q"}}));

    // Both fixed: they swap.
    choose(page->table()->keyPopup(row("run.a")), "W");
    desktop().alerts().answerNextAlert(0);
    choose(page->table()->keyPopup(row("run.a")), "Q");
    EXPECT_EQ(stored()["keyOverrides"].toObject(), (QJsonObject{{"run.a", "Q"}, {"run.b", "W"}}));

    // Going back to automatic removes the entry instead of storing an empty key, and A's fixed key
    // is left alone.
    choose(page->table()->keyPopup(row("run.b")), "恢复自动分配");
    EXPECT_EQ(stored()["keyOverrides"].toObject(), (QJsonObject{{"run.a", "Q"}}));
}

TEST_F(AppSwitcherPageTest, DirectModifiersAreSavedOrRefusedWithTheConflict) {
    QJsonObject settings = custom(
        {application("test.a", "1", "A"), withModifiers(application("test.w", "W", "Writer"), ControlShift)});
    open(settings);
    // The pop-up offers seven choices. A stored combination that is not among them is added as an
    // eighth item, so the row can show its real value without the user having to change it.
    QComboBox *modifiersOfA = page->table()->modifiersPopup(0);
    EXPECT_EQ(itemTexts(modifiersOfA),
              (QStringList{"仅应用条", "⌘（Ctrl）", "⌥⌘（Alt+Ctrl）", "⌃⌥（Super+Alt）", "⌃⌘（Super+Ctrl）",
                           "⇧⌘（Shift+Ctrl）", "⌃⌥⌘（Super+Alt+Ctrl）"}));
    QComboBox *modifiersOfW = page->table()->modifiersPopup(1);
    EXPECT_EQ(modifiersOfW->count(), 8);
    EXPECT_EQ(modifiersOfW->currentText(), "⌃⇧（Super+Shift）")
        << "an imported combination outside the choices";

    // Choosing modifiers for one application also leaves the direct shortcuts switched on, as the
    // number 1. A JSON true would not compare equal to it.
    choose(modifiersOfA, "⌘（Ctrl）");
    EXPECT_EQ(storedApplications()[0].toObject()["shortcutModifiers"].toInteger(), Command);
    EXPECT_EQ(stored()["directShortcutsEnabled"], QJsonValue(1));

    // Taken after the last accepted change; each refusal below must leave these bytes as they are,
    // which also rules out a rewrite that merely reorders or adds values.
    const QByteArray before = LYReadTestFile(path());
    // The first case is refused for the full shortcut, since W with ⌘ closes a window. The second
    // is refused for its modifiers, because ⌃⌥ is the default combination that calls up the app
    // bar.
    const struct {
        int row;
        QString choice;
        QString refusal;
    } refused[] = {
        {1, "⌘（Ctrl）",
         QString("“%1”的快捷键未修改：⌘W（Ctrl+W）关闭窗口 是保留操作。请选择其他按键或增加修饰键。")
             .arg(QYIsolatedName("Writer"))},
        {0, "⌃⌥（Super+Alt）",
         QString("“%1”的快捷键未修改：完整快捷键与应用条唤出组合重复。请选择不同的修饰键，或改为“仅应用条”。")
             .arg(QYIsolatedName("A"))},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.choice.toStdString());
        // The pop-up is fetched anew in each round, so a refused choice from the round before is
        // not mistaken for the present one.
        choose(page->table()->modifiersPopup(c.row), c.choice);
        EXPECT_EQ(alerts().last(), c.refusal);
        EXPECT_EQ(LYReadTestFile(path()), before);
    }
    EXPECT_EQ(page->table()->modifiersPopup(0)->currentText(), "⌘（Ctrl）") << "back to the stored value";

    // "仅应用条" removes the field altogether instead of storing 0.
    choose(page->table()->modifiersPopup(0), "仅应用条");
    EXPECT_FALSE(storedApplications()[0].toObject().contains("shortcutModifiers"));
    EXPECT_EQ(stored()["directShortcutsEnabled"], QJsonValue(1)) << "the switch stays as it is";
}

// On this keyboard ⌃ is Super and ⌘ is Ctrl: the page and its settings section
// name every modifier and shortcut with the key to press here.
TEST_F(AppSwitcherPageTest, EveryModifierAndShortcutNamesTheKeyToPressHere) {
    // 0x1C0000 is ⌃⌥⌘, the longest of the offered modifier texts, and the Writer row has the
    // additional item. Between them they test the column widths hardest.
    open(custom({withModifiers(application("test.a", "1", "A"), 0x1C0000),
                 withModifiers(application("test.w", "W", "Writer"), ControlShift)}));
    EXPECT_EQ(itemTexts(page->combinationPopup()),
              (QStringList{"⌃⌥ Control + Option（Super + Alt）", "⌥ Option（Alt）", "⌃ Control（Super）",
                           "⌥⌘ Option + Command（Alt + Ctrl）",
                           "⌃⌥⌘ Control + Option + Command（Super + Alt + Ctrl）"}));
    EXPECT_EQ(page->directButton()->text(), "启用应用直达快捷键（例如 ⌘1（Ctrl+1））");
    for (int row = 0; row < 2; ++row) {
        // A pop-up whose preferred width exceeds its real width would cut its text off, so both
        // columns are measured in both rows.
        for (const QComboBox *box : {page->table()->keyPopup(row), page->table()->modifiersPopup(row)})
            EXPECT_LE(box->sizeHint().width(), box->width())
                << box->currentText().toStdString() << " is cut off";
    }
    // The texts of the page and of the settings section are checked together; an empty result
    // means no Mac key name stands without the key to press here.
    EXPECT_EQ(LYBareMacKeyNames(LYShownTexts(pageView) + LYShownTexts(switcher->preferencesView())),
              QStringList());
}

TEST_F(AppSwitcherPageTest, SettingsControlsSaveAllSixValuesAsNumbers) {
    open();
    // No file exists yet, so this first click has to write the complete settings. The flags must
    // be numbers, and the clicked one goes to 0 while "enabled" is 1.
    page->hideButton()->click();
    QJsonObject saved = stored();
    for (const char *flag : {"enabled", "hideFrontmost", "directShortcutsEnabled"})
        EXPECT_TRUE(saved[flag].isDouble()) << flag;
    EXPECT_EQ(saved["enabled"], QJsonValue(1));
    EXPECT_EQ(saved["hideFrontmost"], QJsonValue(0));

    // The stored value is the position in the pop-up: ⌃⌥ is 0, ⌥ is 1, ⌃ is 2 and ⌥⌘ is 3.
    // Reordering the items would change what saved files mean.
    choose(page->combinationPopup(), "⌥⌘ Option + Command（Alt + Ctrl）");
    EXPECT_EQ(stored()["combination"].toInt(), 3);
    EXPECT_EQ(switcher->settings()["combination"].toInt(), 3);

    // Both ends of the range are accepted and blanks around the number are ignored. Empty text,
    // other text, a unit behind the number and values outside 0 to 1.5 are refused.
    const struct {
        QString text;
        std::optional<double> stored; // none: refused
    } delays[] = {
        {" 0.25 \n", 0.25}, {"0", 0.0}, {"1.5", 1.5}, {"", {}},
        {"abc", {}},        {"-1", {}}, {"2", {}},    {"1.5s", {}},
    };
    for (const auto &c : delays) {
        SCOPED_TRACE(c.text.toStdString());
        const double before = stored()["delay"].toDouble();
        const qsizetype shown = alerts().size();
        // Setting the text from code does not emit editingFinished(), so the signal stands in for
        // pressing Return or leaving the field.
        page->delayField()->setText(c.text);
        emit page->delayField()->editingFinished();
        if (c.stored) {
            EXPECT_EQ(stored()["delay"].toDouble(), *c.stored);
            EXPECT_EQ(alerts().size(), shown);
        } else {
            EXPECT_EQ(stored()["delay"].toDouble(), before);
            EXPECT_EQ(alerts().last(), kDelayRefusal);
        }
        // Accepted or not, the field ends up with the stored delay in two decimals: "0" becomes
        // "0.00", and after "abc" it shows "1.50" again, the last value accepted.
        EXPECT_EQ(page->delayField()->text(), QString::number(stored()["delay"].toDouble(), 'f', 2));
    }

    // A refused text in the field stops every other control from saving.
    const QByteArray before = LYReadTestFile(path());
    // The text is left without finishing the edit, so the click on the other control is what has
    // it checked. Nothing is saved and the clicked button goes back to unchecked, otherwise it
    // would show a state that is not in the file.
    page->delayField()->setText("x");
    page->directButton()->click();
    EXPECT_EQ(LYReadTestFile(path()), before);
    EXPECT_EQ(alerts().last(), kDelayRefusal);
    EXPECT_FALSE(page->directButton()->isChecked());
}

TEST_F(AppSwitcherPageTest, CombinationTakenByADirectShortcutIsRefused) {
    // 0x180000 is Command plus 0x80000, that is ⌥⌘. The conflict is the one refused when choosing
    // an application's modifiers, met from the other side: here the bar's combination moves onto a
    // direct shortcut.
    open(custom({withModifiers(application("test.a", "1", "A"), 0x180000)}));
    const QByteArray before = LYReadTestFile(path());
    choose(page->combinationPopup(), "⌥⌘ Option + Command（Alt + Ctrl）");
    EXPECT_EQ(
        alerts(),
        QStringList{
            QString(
                "“%1”的快捷键未修改：完整快捷键与应用条唤出组合重复。请选择不同的修饰键，或改为“仅应用条”。")
                .arg(QYIsolatedName("A"))});
    EXPECT_EQ(LYReadTestFile(path()), before);
    // Index 0 is the default ⌃⌥, so the pop-up is back at the combination in force.
    EXPECT_EQ(page->combinationPopup()->currentIndex(), 0);
}

// A direct shortcut that another program holds is named in the summary
// under the list; the summary's tool tip draws the application's name as the
// label does, markup as text and in the line's own order.
TEST_F(AppSwitcherPageTest, TheDirectSummarysToolTipDrawsANameAsTheLabelDoes) {
    constexpr quint32 keyCode1 = 18, carbonCommand = 256;
    // The key is held before open(), so the switcher already finds ⌘1 taken when it first tries to
    // register it.
    desktop().hotKeys().holdElsewhere(keyCode1, carbonCommand);
    QJsonObject settings = custom({withModifiers(application("test.a", "1", "<b>A</b>"), Command)});
    settings["directShortcutsEnabled"] = true;
    open(settings);
    QYLabel *summary = page->directStatusLabel();
    // The label is made wide enough for the whole line, since a shortened name would defeat the
    // comparison.
    summary->resize(2000, 18);
    const QString line = LYReadLine(LYDrawnText(*summary));
    // Checked first because the tool tip is compared only with the label: if both swallowed the
    // tags as markup, they would still be equal.
    ASSERT_TRUE(line.contains("<b>A</b>")) << line.toStdString();
    EXPECT_EQ(LYDrawnToolTip(*summary).toStdString(), line.toStdString());
}

TEST_F(AppSwitcherPageTest, LabelsFollowTheHealthRefresh) {
    open(custom({application("test.a", "1", "A")}));
    EXPECT_EQ(page->statusLabel()->text(), switcher->hub().statusSummary());
    EXPECT_EQ(page->importLabel()->text(), "一处管理常用应用与快捷键");
    EXPECT_EQ(
        page->usageLabel()->text(),
        "应用条：按住 ⌃⌥（Super+Alt），再按应用旁的字母或数字；松开取消。直达：直接按列表中的完整快捷键。");
    EXPECT_EQ(page->noticeLabel()->text(), "按住修饰键后按字母或数字；松开修饰键取消。键位按物理位置识别。");
    // Visibility is asked relative to the view, because the page is never shown on screen here and
    // isVisible() would be false for any label.
    EXPECT_FALSE(page->emptyListLabel()->isVisibleTo(pageView));

    // Manico starting is noticed at the next refresh after a launch.
    launch("im.manico.Manico", "Manico");
    // The launch has to be delivered before the refresh, as the refresh is what updates the
    // notice.
    dispatch().runUntilIdle();
    switcher->hub().refreshHealth();
    EXPECT_TRUE(page->noticeLabel()->text().startsWith("检测到 Manico 正在运行"));

    // The same button starts and ends the preview, and its title changes with the state, so the
    // second click has to use the new title.
    click("预览应用条");
    EXPECT_TRUE(switcher->appBar().preview());
    EXPECT_EQ(page->previewControl()->text(), "关闭预览（Esc）");
    EXPECT_EQ(page->directStatusLabel()->text(), "预览期间暂停快捷键；按 Esc 或点击“关闭预览”恢复。");
    click("关闭预览（Esc）");
    EXPECT_FALSE(switcher->appBar().preview());
    EXPECT_EQ(page->previewControl()->text(), "预览应用条");
}

TEST_F(AppSwitcherPageTest, ManicoButtonAsksImportsAndReports) {
    // The identifier "active" ties these preferences to the configuration added below, and the hot
    // key mask 0x80000 becomes the ⌥ combination of the app bar after the import.
    preferences.setDomain("im.manico.Manico",
                          {{"running-configuration-id", "active"}, {"activate-hotkey", 0x80000}});
    QDir().mkpath(QFileInfo(LYManicoDatabasePath()).path());
    TestManicoDatabase database(LYManicoDatabasePath());
    database.addConfiguration(1, "工作", 2, "active");
    database.addAction(manicoApplication(0));
    open(custom({application("test.a", "1", "A")}));
    const QByteArray before = LYReadTestFile(path());

    click("从 Manico 导入…"); // the question answers its last button, "取消"
    EXPECT_EQ(alerts(), QStringList{"从 Manico 导入当前配置？"});
    EXPECT_EQ(LYReadTestFile(path()), before);

    desktop().alerts().answerNextAlert(0);
    click("从 Manico 导入…");
    // The three alerts are the question that was declined, the question that was confirmed, and
    // the report.
    ASSERT_EQ(alerts().size(), 3);
    EXPECT_EQ(
        alerts().last(),
        QString("已导入 1 个应用，原应用切换配置已备份。\n需留意：\n“%1”当前未找到安装位置，保留原路径；"
                "使用前请确认应用已安装。\n请退出 Manico，避免相同快捷键被重复处理。")
            .arg(QYIsolatedName("应用0")));
    EXPECT_EQ(bundlesOf(page->tableEntries()), QStringList{"fixture.app0"});
    EXPECT_EQ(page->combinationPopup()->currentText(), "⌥ Option（Alt）");
    EXPECT_TRUE(page->directButton()->isChecked());
    EXPECT_EQ(page->importLabel()->text(), "Manico · " + QYIsolatedName("工作") + "  /  1 个应用");
    // The key code is worked out from the first import key's name, and 256 is the ⌘ modifier in
    // hot key terms. Finding a registration shows that the import takes effect without a restart.
    EXPECT_TRUE(hotKeys.registrationFor(*LYKeyCodeForName(LYImportKeyCodes().first()), 256))
        << "the imported ⌘ shortcut is registered at once";

    // A second import fails in the reading and says why; nothing changes.
    database.execute("UPDATE ZACTION SET ZTYPE=1");
    const QByteArray imported = LYReadTestFile(path());
    desktop().alerts().answerNextAlert(0);
    click("从 Manico 导入…");
    EXPECT_EQ(alerts().last(), "Manico 当前配置含有非应用动作，未导入，以免丢失该动作。");
    EXPECT_EQ(LYReadTestFile(path()), imported);

    // Manico's preferences file there but unreadable: the answer names it and why.
    HostPreferences host;
    const LYPlatformServices installed = LYPlatform().services;
    LYPlatformServices services = installed;
    services.preferences = &host;
    LYInstallPlatform(services);
    const QString manico = LYPreferencesFolder() + "/im.manico.Manico.plist";
    // A folder is created under the file's own name: the path exists but is not a regular file,
    // which must be reported and not taken for missing preferences.
    ASSERT_TRUE(QDir().mkpath(manico));
    desktop().alerts().answerNextAlert(0);
    click("从 Manico 导入…");
    EXPECT_EQ(alerts().last(),
              QStringLiteral("无法读取文件“%1”：是文件夹，不是普通文件。未导入 Manico 配置。").arg(manico));
    EXPECT_EQ(LYReadTestFile(path()), imported);
    LYInstallPlatform(installed);
}

// Writes the page and the settings section to the grab folder for a look.
TEST_F(AppSwitcherPageTest, GrabOfThePageAndTheSection) {
    open(custom({withModifiers(application("test.a", "1", "访达"), Command),
                 application("test.b", "2", "Safari"),
                 withModifiers(application("test.w", "W", "Writer"), ControlShift)}));
    pageView->resize(860, 680);
    // This image hides the member of the same name for the rest of the test. Its width follows
    // from the resize above, whereas the section is grabbed at the size it brings along, 760 by
    // 590.
    const QImage page = pageView->grab().toImage();
    EXPECT_EQ(page.width(), 860);
    EXPECT_TRUE(page.save(LYGrabFolder(home()) + "/appswitcher-page.png"));
    QWidget *section = switcher->preferencesView();
    EXPECT_TRUE(section->grab().toImage().save(LYGrabFolder(home()) + "/appswitcher-section.png"));
    EXPECT_EQ(section->size(), QSize(760, 590));
}
