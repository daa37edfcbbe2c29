/*
 * Runs QYProfileManager against a stored document of two layouts and checks what the user sees,
 * what the engine holds and what the file on disk contains. The fixture stands in for the settings
 * page: its hooks answer from plain members and append what the manager asks for to lists the
 * tests compare. Answers to alerts and file panels have to be queued before the manager call that
 * shows them, since the call returns after the dialog is answered. Failed writes are provoked with
 * a small file size limit, after which memory, disk and messages are compared with the state
 * before.
 */
#include "LayoutsFeatureFixture.h"
#include "support/LYTestFiles.h"

#include "layouts/QYLayoutHotkeys.h"
#include "layouts/QYProfileManager.h"
#include "layouts/QYRuleEditor.h"
#include "layouts/QYSettingsController.h"

#include <QLineEdit>
#include <deque>

using namespace layouts_test;

namespace {

// Two layouts: "家里" with four rules and "办公室" with one.
QJsonObject twoLayouts() {
    QJsonObject home = profile("P1", {display("display-1")},
                               {rule("R1", "com.example.a"), rule("R2", "com.example.b"),
                                rule("R3", "com.example.c"), rule("R4", "com.example.d")});
    home.insert("name", "家里");
    QJsonObject office = profile("P2", {display("display-2")}, {rule("R5", "com.example.e")});
    office.insert("name", "办公室");
    QJsonObject doc = document();
    doc.insert("profiles", QJsonArray{home, office});
    return doc;
}

// Keeps the order of the stored rules, so a comparison checks both which rules are left and where
// they stand.
QStringList ruleIDs(const QJsonObject &profile) {
    QStringList ids;
    for (const QJsonValue &rule : profile.value("windows").toArray())
        ids << rule.toObject().value("id").toString();
    return ids;
}

// The hooks read the members when they are called, so a test can change busy, the selection or the
// answers between two calls on the same manager.
class ProfileOperations : public LayoutsFeatureFixture {
  protected:
    ProfileOperations() {
        openStore(twoLayouts());
        // Writing the document first gives the tests real store bytes to compare with after a
        // refused or failed change. It is an EXPECT because gtest's ASSERT macros return from the
        // function, which a constructor does not allow.
        EXPECT_TRUE(engine().save(nullptr));
        QYProfileManager::Hooks hooks;
        hooks.busy = [this] { return busy; };
        hooks.selectedProfileIndex = [this] { return selected; };
        hooks.selectedRuleRows = [this] { return selectedRows; };
        hooks.clearRuleSelection = [this] { calls << "clearRuleSelection"; };
        hooks.refresh = [this] { calls << "refresh"; };
        hooks.cancelSwitchingOverlays = [this] { calls << "cancelSwitchingOverlays"; };
        hooks.message = [this](const QString &title, const QString &detail) {
            // Title and detail are joined with a bar so that one string comparison covers both;
            // tests that care about the title alone compare the part up to the bar.
            messages << title + "|" + detail;
        };
        hooks.confirm = [this](const QString &title, const QString &detail) {
            confirmations << title + "|" + detail;
            return confirmAnswer;
        };
        hooks.log = [this](const QString &text) { logs << text; };
        hooks.activateDisplayProfile = [this](const QJsonObject &profile, LYError *error) {
            calls << "activate " + profile.value("id").toString();
            // An empty arrangementError means the displays were arranged. Otherwise the text goes
            // out through the error, and the manager is expected to show it as the message's
            // detail.
            return arrangementError.isEmpty() ? true : LYFail(error, "display", 1, arrangementError);
        };
        hooks.scheduleDisplayRestore = [this](bool afterWake) {
            // The bool is formatted as a number, so a pass that does not follow a wake is recorded
            // as "schedule 0".
            calls << QString("schedule %1").arg(afterWake);
        };
        hooks.resumePendingDisplay = [this] { calls << "resumePendingDisplay"; };
        hooks.adoptCurrentFingerprint = [this] { calls << "adoptCurrentFingerprint"; };
        hooks.reloadHotkeys = [this] { calls << "reloadHotkeys"; };
        manager = std::make_unique<QYProfileManager>(engine(), hooks);
    }
    // What the user types into the next alerts' text fields, in order.
    void typeIntoNextField(const QString &text) {
        typed.push_back(text);
        // Each call installs the handler anew, but the queue is kept, so texts typed ahead are
        // used up one per alert with a text field. An alert without such a field takes nothing
        // from the queue.
        desktop().alerts().onShowAlert = [this](const LYAlert &alert) {
            auto *field = qobject_cast<QLineEdit *>(alert.accessoryView);
            if (!field)
                return;
            // The prefilled text has to be read before setText below replaces it; with an empty
            // queue the field keeps that prefill.
            fieldValues << field->text();
            fieldLabels << field->accessibleName();
            if (!typed.empty()) {
                field->setText(typed.front());
                typed.pop_front();
            }
        };
    }

    ~ProfileOperations() override {
        // Members are destroyed in reverse order, so without this reset the manager would outlive
        // the lists and flags declared after it, which its hooks use.
        manager.reset();
        dispatch().runUntilIdle(); // closed editors go on the next turn
    }

    // Parses the file on disk, whereas name() below asks the engine's memory. Checking both shows
    // whether a change was saved or only made in memory. An index past the end gives an empty
    // object.
    QJsonObject storedProfile(int index) {
        return parse(storeBytes()).value("profiles").toArray().at(index).toObject();
    }
    QString name(int index) { return engine().profiles().at(index).toObject().value("name").toString(); }

    std::unique_ptr<QYProfileManager> manager;
    bool busy = false;
    std::optional<qsizetype> selected = 0;
    QList<int> selectedRows;
    bool confirmAnswer = true;
    QString arrangementError;
    QStringList calls, messages, confirmations, logs;
    std::deque<QString> typed;
    QStringList fieldValues, fieldLabels;
};

} // namespace

// The cases build on each other: the first sets the new name, the next two must leave it alone,
// and the last enters the layout's own current name, which must not count as taken.
TEST_F(ProfileOperations, RenameTrimsAndRefusesEmptyAndTakenNames) {
    const struct {
        const char *typed;
        QString stored;  // the name afterwards
        QString message; // empty: none
    } cases[] = {
        {"  新名字 \n", "新名字", ""},
        {" \t\n", "新名字", "名称不能为空|请输入便于辨认的布局名称。"},
        {"办公室", "新名字", "名称已使用|请使用不同名称，便于区分和通过外部命令选择布局。"},
        {"新名字", "新名字", ""},
    };
    for (const auto &c : cases) {
        messages.clear();
        // Button 0 is the save button, as the button list checked below shows.
        desktop().alerts().answerNextAlert(0);
        typeIntoNextField(c.typed);
        manager->renameProfile();
        EXPECT_EQ(name(0), c.stored) << c.typed;
        EXPECT_EQ(storedProfile(0).value("name").toString(), c.stored) << c.typed;
        // value(0) yields an empty string when no message was shown, which matches the cases that
        // expect none.
        EXPECT_EQ(messages.value(0), c.message) << c.typed;
    }
    // The first alert belongs to the first case, so its prefilled field still holds the name from
    // before any rename.
    const LYAlert alert = desktop().alerts().shownAlerts().first();
    EXPECT_EQ(alert.message, "重命名显示布局");
    EXPECT_EQ(alert.buttons, (QStringList{"保存", "取消"}));
    EXPECT_EQ(fieldLabels.first(), "布局名称");
    EXPECT_EQ(fieldValues.first(), "家里");

    typeIntoNextField("不要");
    manager->renameProfile(); // cancelled: the last button answers
    EXPECT_EQ(name(0), "新名字");
}

// A rename that cannot be written must be undone in memory too, or the page would show a name that
// is gone after the next start.
TEST_F(ProfileOperations, FailedRenameKeepsTheOldNameOnThePage) {
    const QByteArray before = storeBytes();
    desktop().alerts().answerNextAlert(0);
    typeIntoNextField("别名");
    {
        // The limit applies until the closing brace; the larger store cannot be written while it
        // holds.
        FileSizeLimit full(64);
        manager->renameProfile();
    }
    EXPECT_EQ(name(0), "家里");
    EXPECT_EQ(storeBytes(), before);
    ASSERT_EQ(messages.size(), 1);
    // The title and its bar take six characters, so a longer message proves that the reason for
    // the failure is given as well.
    EXPECT_TRUE(messages.first().startsWith("名称未保存|") && messages.first().size() > 6);
    EXPECT_EQ(calls.last(), "refresh") << "the page shows the old name again";
}

// Deletes the same layout three times: refused by the user, failed at the write, and carried out.
TEST_F(ProfileOperations, DeletingALayoutAsksAndPutsItBackInPlaceWhenTheWriteFails) {
    confirmAnswer = false;
    manager->deleteProfile();
    EXPECT_EQ(
        confirmations,
        QStringList{"删除“家里”？|删除该布局及其中的应用规则，不会关闭窗口。需要保留时请先导出布局备份。"});
    EXPECT_EQ(engine().profiles().size(), 2);

    confirmAnswer = true;
    {
        FileSizeLimit full(64);
        manager->deleteProfile();
    }
    EXPECT_EQ(engine().profiles().size(), 2);
    // Putting the layout back at the end would make the other one first, and the selected index 0
    // would then mean a different layout.
    EXPECT_EQ(name(0), "家里") << "at its old place";
    EXPECT_TRUE(messages.first().startsWith("删除未保存|"));

    manager->deleteProfile();
    EXPECT_EQ(parse(storeBytes()).value("profiles").toArray().size(), 1);
    EXPECT_EQ(storedProfile(0).value("name"), QJsonValue("办公室"));
}

TEST_F(ProfileOperations, NothingHappensWhileBusyOrWithoutASelection) {
    const QByteArray before = storeBytes();
    // The first pass is busy with a valid selection, the second idle with none, so each condition
    // has to stop the calls by itself.
    for (bool isBusy : {true, false}) {
        busy = isBusy;
        selected = isBusy ? std::optional<qsizetype>(0) : std::nullopt;
        selectedRows = {0};
        manager->renameProfile();
        manager->deleteProfile();
        manager->activateProfile();
        // Importing does not depend on a selected layout, so the backup calls would open panels in
        // the idle pass; they are tried only while busy.
        if (isBusy) {
            manager->exportBackup();
            manager->importBackup();
            manager->deleteRecord();
            manager->editRecord();
        }
    }
    // shown() lists file panels as well as alerts, so this also covers export and import.
    EXPECT_TRUE(desktop().alerts().shown().isEmpty());
    EXPECT_TRUE(confirmations.isEmpty());
    EXPECT_EQ(storeBytes(), before);
    EXPECT_FALSE(manager->editor());
}

TEST_F(ProfileOperations, ExportWritesTheStoreWhereTheUserChose) {
    const QString path = home() + "/backup.json";
    manager->exportBackup(); // cancelled
    // With no answer queued the panel counts as cancelled, yet it is still recorded and its
    // suggested name can be checked.
    const auto panel = std::get<LYSavePanel>(desktop().alerts().shown().first());
    EXPECT_EQ(panel.suggestedName, "岚页布局备份.json");
    EXPECT_FALSE(QFileInfo::exists(path));

    desktop().alerts().answerNextSavePanel(path);
    manager->exportBackup();
    EXPECT_EQ(LYReadTestFile(path), storeBytes());
    EXPECT_EQ(logs, QStringList{"布局与设置已导出。备份可能包含窗口标题和文档路径。"});

    // A regular file stands where the path needs a folder, so the export cannot create its target.
    LYWriteTestFile(home() + "/file", "x");
    desktop().alerts().answerNextSavePanel(home() + "/file/backup.json");
    manager->exportBackup();
    EXPECT_TRUE(messages.value(0).startsWith("导出失败|")) << messages.value(0).toStdString();
}

TEST_F(ProfileOperations, ImportReplacesTheStoreKeepsAByteExactBackupAndRegistersImportedHotKeys) {
    // The settings page as the program has it, so the reload is the real one.
    QYSettingsController settings(engine(), nullptr, nullptr);
    // The hooks left out here keep their defaults, so the import also has to work without a busy
    // check, overlays or a page to refresh.
    QYProfileManager::Hooks hooks;
    hooks.confirm = [](const QString &, const QString &) { return true; };
    hooks.log = [this](const QString &text) { logs << text; };
    hooks.reloadHotkeys = [&settings] { settings.reloadHotkeys(); };
    QYProfileManager importer(engine(), hooks);

    QJsonObject backup = document();
    backup.insert(
        "settings",
        QJsonObject{{"hotkeys", QJsonObject{{"storeAll", QJsonObject{{"keyCode", 96}, {"modifiers", 0}}}}}});
    const QString path = home() + "/backup.json";
    LYWriteTestFile(path, QJsonDocument(backup).toJson());
    // Taken before the import, since the backup must hold the replaced store byte for byte.
    const QByteArray old = storeBytes();

    desktop().alerts().answerNextOpenPanel({path});
    importer.importBackup();
    // The two layouts are replaced by the imported one, not merged with it.
    EXPECT_EQ(engine().profiles().size(), 1);
    EXPECT_EQ(storedSettings().value("hotkeys"), backup.value("settings").toObject().value("hotkeys"));
    const QStringList backups = QDir(LYDataFolder()).entryList({"layouts-backup-*.json"});
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(LYReadTestFile(LYDataFolder() + "/" + backups.first()), old);
    // Saving the key in the settings is not enough: the reload after the import must also register
    // it, here key code 96 without modifiers.
    EXPECT_TRUE(settings.hotkeys().isActive("storeAll"));
    EXPECT_TRUE(hotKeys.registrationFor(96, 0));
    EXPECT_EQ(logs, QStringList{"已导入布局与设置。"});
}

// Three imports in turn: refused at the question, successful, and given a damaged file. The calls
// are cleared in between so that each list shows one import.
TEST_F(ProfileOperations, ImportRunsItsStepsInOrderAndAFailedOneChangesNothing) {
    const QString path = home() + "/backup.json";
    LYWriteTestFile(path, QJsonDocument(document()).toJson());
    confirmAnswer = false;
    desktop().alerts().answerNextOpenPanel({path});
    manager->importBackup();
    EXPECT_EQ(confirmations,
              QStringList{"导入布局备份？|将替换现有布局并备份旧数据。旧版备份中的动作内容不会导入。"});
    EXPECT_EQ(engine().profiles().size(), 2);

    confirmAnswer = true;
    desktop().alerts().answerNextOpenPanel({path});
    calls.clear();
    manager->importBackup();
    // The fingerprint, the hotkeys and the page follow from the new store, so these steps come
    // after the replacement.
    EXPECT_EQ(calls, (QStringList{"cancelSwitchingOverlays", "adoptCurrentFingerprint", "reloadHotkeys",
                                  "refresh"}));

    const QByteArray before = storeBytes();
    LYWriteTestFile(path, "{ damaged");
    desktop().alerts().answerNextOpenPanel({path});
    calls.clear();
    manager->importBackup();
    EXPECT_TRUE(messages.value(0).startsWith("导入失败|")) << messages.value(0).toStdString();
    EXPECT_EQ(storeBytes(), before);
    // The overlays are already cancelled when the file turns out to be unreadable; the steps that
    // depend on new data must not run.
    EXPECT_EQ(calls, QStringList{"cancelSwitchingOverlays"});
}

TEST_F(ProfileOperations, DisplayArrangementIsConfirmedAndFollowedByTheRestorePasses) {
    manager->activateProfile();
    EXPECT_EQ(confirmations.first().section('|', 0, 0), "恢复显示器排列？");
    // The restore passes are scheduled after the arrangement was accepted; the failing case below
    // must record the activation alone.
    EXPECT_EQ(calls, (QStringList{"activate P1", "schedule 0"}));
    EXPECT_EQ(logs, QStringList{"已提交显示器排列，等待系统稳定后可恢复窗口。"});

    calls.clear();
    arrangementError = "显示器数量不符。";
    manager->activateProfile();
    EXPECT_EQ(calls, QStringList{"activate P1"});
    EXPECT_EQ(messages, QStringList{"无法恢复屏幕排列|显示器数量不符。"});
}

TEST_F(ProfileOperations, DeletingSelectedRulesAsksWithTheirNumberAndRollsBackAFailedWrite) {
    // Rows arrive in the order of selection, not sorted. Removing them one by one as listed would
    // go wrong: after rows 3 and 0 are gone, R2 and R3 remain and row 2 no longer exists. Row
    // indexes must refer to the list as it was, which leaves R2.
    selectedRows = {3, 0, 2};
    {
        FileSizeLimit full(64);
        manager->deleteRecord();
    }
    EXPECT_EQ(confirmations.first(),
              "删除所选的 3 "
              "条应用规则？|只删除当前布局中选中的记录，不会关闭或移动实际窗口。建议需要时先导出备份。");
    EXPECT_EQ(ruleIDs(engine().profiles().at(0).toObject()), (QStringList{"R1", "R2", "R3", "R4"}));
    EXPECT_TRUE(messages.value(0).startsWith("删除未保存|"));
    // The selection stays after a failed write, so the user can try again with the same rows, as
    // the next call does.
    EXPECT_FALSE(calls.contains("clearRuleSelection"));

    manager->deleteRecord();
    EXPECT_EQ(ruleIDs(storedProfile(0)), QStringList{"R2"});
    EXPECT_EQ(logs, QStringList{"已删除 3 条应用规则。"});
    EXPECT_TRUE(calls.contains("clearRuleSelection"));

    confirmations.clear();
    // One rule is left at row 0, so row 1 is stale and must not even lead to a question.
    selectedRows = {1};
    manager->deleteRecord(); // beyond the one rule left
    EXPECT_TRUE(confirmations.isEmpty());
}

TEST_F(ProfileOperations, EditorOpensOnlyForOneSelectedRule) {
    selectedRows = {0, 1};
    manager->editRecord();
    EXPECT_FALSE(manager->editor());

    selectedRows = {1};
    manager->editRecord();
    ASSERT_TRUE(manager->editorVisible());
    QYRuleEditor *editor = manager->editor();
    EXPECT_EQ(editor->windowTitle(), "编辑应用统一布局");
    // The frame fields are numbered x, y, width, height.
    EXPECT_EQ(editor->frameField(0)->text(), "10");
    EXPECT_EQ(editor->frameField(3)->text(), "600");
    EXPECT_EQ(editor->nameField()->text(), "");
    EXPECT_EQ(editor->frameField(2)->accessibleName(), "宽度");

    selectedRows = {2};
    manager->editRecord();
    EXPECT_EQ(manager->editor(), editor) << "a second editor does not open";

    editor->reject(); // Escape
    // The manager lets go of the editor at once, although the object itself is destroyed on a
    // later turn of the queue.
    EXPECT_FALSE(manager->editor());
    EXPECT_EQ(calls.last(), "resumePendingDisplay");
}

// The refused values lie just outside the limits or are not wholly numbers: "12abc" must not be
// read as 12, nor an empty field as 0. The last case uses the limits themselves, with spaces
// around one number.
TEST_F(ProfileOperations, EditorAcceptsOnlyFramesItCanStore) {
    selectedRows = {0};
    const struct {
        std::array<const char *, 4> fields;
        QString message; // empty: saved
    } cases[] = {
        {{"100000.5", "0", "800", "600"}, "坐标无效|请输入 -100000 到 100000 之间的数值。"},
        {{"0", "12abc", "800", "600"}, "坐标无效|请输入 -100000 到 100000 之间的数值。"},
        {{"0", "0", "", "600"}, "坐标无效|请输入 -100000 到 100000 之间的数值。"},
        {{"0", "0", "39.5", "600"}, "窗口尺寸过小|宽度和高度均需至少 40 个逻辑点。"},
        {{"0", "0", "800", "39.5"}, "窗口尺寸过小|宽度和高度均需至少 40 个逻辑点。"},
        {{"100000", " -100000 ", "40", "40"}, ""},
    };
    for (const auto &c : cases) {
        messages.clear();
        // After a refused case the editor is still open and is used again, so all four fields are
        // filled anew each time.
        manager->editRecord();
        ASSERT_TRUE(manager->editor());
        for (int i = 0; i < 4; ++i)
            manager->editor()->frameField(i)->setText(c.fields[i]);
        manager->saveWindowEditor();
        EXPECT_EQ(messages.value(0), c.message) << c.fields[0] << c.fields[1] << c.fields[2] << c.fields[3];
        EXPECT_EQ(manager->editorVisible(), !c.message.isEmpty());
    }
    const QJsonObject rule = storedProfile(0).value("windows").toArray().at(0).toObject();
    EXPECT_EQ(rule.value("x"), QJsonValue(100000));
    EXPECT_EQ(rule.value("y"), QJsonValue(-100000));
    EXPECT_EQ(rule.value("width"), QJsonValue(40));
    EXPECT_EQ(rule.value("label"), QJsonValue("")) << "an empty note is stored empty";
    EXPECT_EQ(rule.value("matchScope"), QJsonValue("application"));
    EXPECT_EQ(rule.value("pattern"), QJsonValue(""));
    EXPECT_EQ(rule.value("exclusive"), QJsonValue(false));
}

TEST_F(ProfileOperations, FailedRuleSaveKeepsTheSheetOpenAndTheRuleAsItWas) {
    // A rule with a title pattern becomes a plain rule for the whole application on save.
    QJsonObject home = engine().profiles().at(0).toObject();
    QJsonArray rules = home.value("windows").toArray();
    QJsonObject titled = rules.at(0).toObject();
    titled.insert("pattern", "报告");
    titled.insert("exclusive", true);
    // Qt's JSON objects and arrays are values, so the changed rule has to be put back into its
    // array, the array into the layout and the layout into the engine.
    rules[0] = titled;
    home.insert("windows", rules);
    engine().profiles()[0] = home;
    ASSERT_TRUE(engine().save(nullptr));
    const QByteArray before = storeBytes();

    selectedRows = {0};
    manager->editRecord();
    manager->editor()->nameField()->setText(" 主窗口 ");
    manager->editor()->frameField(0)->setText("120");
    // The editor was opened while idle; saving has to check busy again, because an operation can
    // start while it is open.
    busy = true;
    manager->saveWindowEditor();
    EXPECT_TRUE(messages.isEmpty()) << "nothing while an operation runs";
    busy = false;
    {
        FileSizeLimit full(64);
        manager->saveWindowEditor();
    }
    EXPECT_TRUE(messages.value(0).startsWith("修改未保存|"));
    EXPECT_TRUE(manager->editorVisible());
    EXPECT_EQ(manager->editor()->frameField(0)->text(), "120") << "the typed values stay";
    // The whole rule is compared, so a pattern or exclusive flag lost during the failed save would
    // show here.
    EXPECT_EQ(engine().profiles().at(0).toObject().value("windows").toArray().at(0).toObject(), titled);
    EXPECT_EQ(storeBytes(), before);

    calls.clear();
    manager->saveWindowEditor();
    const QJsonObject saved = storedProfile(0).value("windows").toArray().at(0).toObject();
    EXPECT_EQ(saved.value("label"), QJsonValue(" 主窗口 ")) << "the note is stored as typed";
    EXPECT_EQ(saved.value("x"), QJsonValue(120));
    EXPECT_EQ(saved.value("matchScope"), QJsonValue("application"));
    EXPECT_EQ(saved.value("exclusive"), QJsonValue(false));
    // A display change held back while the editor was open is resumed once the saved rule is in
    // place and the page is refreshed.
    EXPECT_EQ(calls, (QStringList{"refresh", "resumePendingDisplay"}));
    EXPECT_FALSE(manager->editor());
}
