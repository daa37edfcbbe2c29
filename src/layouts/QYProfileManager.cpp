/*
 * Carries out the user's commands on stored layouts and their rules, reaching the page and shell
 * only through the hooks. A command checks that nothing else is running, asks the user where
 * needed, changes the engine's profiles in memory and then saves. Local edits keep the old profile
 * for putting back when the save fails; import and export leave the file work to the engine. Rule
 * editing spans several calls: editRecord remembers the rule's position and opens the editor,
 * whose callbacks lead to saveWindowEditor or cancelEditor.
 */
#include "layouts/QYProfileManager.h"

#include "base/Dispatch.h"
#include "base/LYNumberText.h"
#include "layouts/QYEngine.h"
#include "layouts/QYRuleEditor.h"
#include "platform/Alerts.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QJsonArray>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace {

const QString kRules = QStringLiteral("应用规则");

// One decimal number with nothing but white space around it, finite and at
// most 100000 in magnitude.
std::optional<double> coordinate(const QString &text) {
    // Surrounding white space is dropped before parsing. The limit itself is allowed: -100000
    // passes and 100000.5 does not.
    const std::optional<double> value = LYParseDouble(text.trimmed());
    if (!value || std::abs(*value) > 100000)
        return std::nullopt;
    return value;
}

} // namespace

// The engine is kept by reference and must outlive the manager.
QYProfileManager::QYProfileManager(QYEngine &engine, Hooks hooks)
    : engine_(engine), hooks_(std::move(hooks)) {}

// The editor's callbacks capture this manager, so it must not outlive it. If the editor was
// already destroyed elsewhere, the QPointer is null and delete does nothing.
QYProfileManager::~QYProfileManager() {
    delete editor_;
}

// ---- hooks

bool QYProfileManager::busy() const {
    // The hook is tested first because calling an empty std::function throws.
    return hooks_.busy && hooks_.busy();
}

// Range-checks the page's answer against the store as it is now: with three profiles, 3 or -1
// gives nothing. Callers rely on this, since profileAt needs an existing index.
std::optional<qsizetype> QYProfileManager::selectedProfileIndex() const {
    const std::optional<qsizetype> index =
        hooks_.selectedProfileIndex ? hooks_.selectedProfileIndex() : std::nullopt;
    if (!index || *index < 0 || *index >= engine_.profiles().size())
        return std::nullopt;
    return index;
}

void QYProfileManager::message(const QString &title, const QString &detail) const {
    if (hooks_.message)
        hooks_.message(title, detail);
}

bool QYProfileManager::confirm(const QString &title, const QString &detail) const {
    // Without a hook the answer is no, so a command that asks first does nothing.
    return hooks_.confirm && hooks_.confirm(title, detail);
}

void QYProfileManager::log(const QString &text) const {
    if (hooks_.log)
        hooks_.log(text);
}

void QYProfileManager::refresh() const {
    if (hooks_.refresh)
        hooks_.refresh();
}

void QYProfileManager::cancelSwitchingOverlays() const {
    if (hooks_.cancelSwitchingOverlays)
        hooks_.cancelSwitchingOverlays();
}

QJsonObject QYProfileManager::profileAt(qsizetype index) const {
    return engine_.profiles().at(index).toObject();
}

// Changes memory only; the caller has to save, and to put the old profile back if that fails.
void QYProfileManager::setProfileAt(qsizetype index, const QJsonObject &profile) {
    engine_.profiles()[index] = profile;
}

// ---- layouts

void QYProfileManager::renameProfile() {
    // Done before the checks, so overlays are cancelled even when the command then stops.
    cancelSwitchingOverlays();
    const std::optional<qsizetype> index = selectedProfileIndex();
    if (busy() || !index)
        return;
    const QJsonObject old = profileAt(*index);
    QLineEdit field(old.value(QStringLiteral("name")).toString());
    field.resize(340, 26);
    field.setAccessibleName(QStringLiteral("布局名称"));
    LYAlert alert{
        QStringLiteral("重命名显示布局"), QString(), {QStringLiteral("保存"), QStringLiteral("取消")}};
    alert.accessoryView = &field;
    // Button 0 is the first one listed, which saves; any other answer leaves the name alone.
    if (LYPlatform().alerts().runModal(alert) != 0)
        return;
    const QString name = field.text().trimmed();
    if (name.isEmpty()) {
        message(QStringLiteral("名称不能为空"), QStringLiteral("请输入便于辨认的布局名称。"));
        return;
    }
    // The external command "activate" chooses a layout by its name.
    for (qsizetype other = 0; other < engine_.profiles().size(); ++other) {
        // The layout itself is skipped, so confirming an unchanged name is no clash. The
        // comparison is exact: "Desk" and "desk" count as different names.
        if (other != *index && profileAt(other).value(QStringLiteral("name")) == QJsonValue(name)) {
            message(QStringLiteral("名称已使用"),
                    QStringLiteral("请使用不同名称，便于区分和通过外部命令选择布局。"));
            return;
        }
    }
    QJsonObject renamed = old;
    renamed.insert(QStringLiteral("name"), name);
    setProfileAt(*index, renamed);
    LYError error;
    if (!engine_.save(&error)) {
        setProfileAt(*index, old);
        message(QStringLiteral("名称未保存"), error.description);
    }
    // Reached after a failed save too, when the page shows the name that was put back.
    refresh();
}

void QYProfileManager::deleteProfile() {
    const std::optional<qsizetype> index = selectedProfileIndex();
    if (busy() || !index)
        return;
    const QJsonObject profile = profileAt(*index);
    if (!confirm(QStringLiteral("删除“%1”？").arg(profile.value(QStringLiteral("name")).toString()),
                 QStringLiteral("删除该布局及其中的应用规则，不会关闭窗口。需要保留时请先导出布局备份。")))
        return;
    engine_.profiles().removeAt(*index);
    LYError error;
    if (!engine_.save(&error)) {
        // Goes back to the same position so the order is unchanged: removing index 1 from A, B, C
        // leaves A, C, and inserting at 1 gives A, B, C again.
        engine_.profiles().insert(*index, profile);
        message(QStringLiteral("删除未保存"), error.description);
    }
    refresh();
}

void QYProfileManager::exportBackup() {
    cancelSwitchingOverlays();
    if (busy())
        return;
    LYSavePanel panel;
    panel.suggestedName = QStringLiteral("岚页布局备份.json");
    const QString path = LYPlatform().alerts().runSavePanel(panel);
    // A null path means no file was chosen, which ends the command without a message.
    if (path.isNull())
        return;
    LYError error;
    if (engine_.exportToURL(path, &error))
        log(QStringLiteral("布局与设置已导出。备份可能包含窗口标题和文档路径。"));
    else
        message(QStringLiteral("导出失败"), error.description);
}

void QYProfileManager::importBackup() {
    cancelSwitchingOverlays();
    if (busy())
        return;
    const QStringList paths = LYPlatform().alerts().runOpenPanel(LYOpenPanel{});
    if (paths.size() != 1)
        return;
    // Asked after a file is chosen but before the engine reads it, so declining leaves the store
    // as it is.
    if (!confirm(QStringLiteral("导入布局备份？"),
                 QStringLiteral("将替换现有布局并备份旧数据。旧版备份中的动作内容不会导入。")))
        return;
    LYError error;
    if (!engine_.importFromURL(paths.first(), &error)) {
        message(QStringLiteral("导入失败"), error.description);
        return;
    }
    // Reached only after a successful import; a failed one returns above without touching the
    // fingerprint or the registered hot keys.
    if (hooks_.adoptCurrentFingerprint)
        hooks_.adoptCurrentFingerprint();
    if (hooks_.reloadHotkeys)
        hooks_.reloadHotkeys();
    refresh();
    log(QStringLiteral("已导入布局与设置。"));
}

void QYProfileManager::activateProfile() {
    const std::optional<qsizetype> index = selectedProfileIndex();
    if (busy() || !index)
        return;
    if (!confirm(QStringLiteral("恢复显示器排列？"),
                 QStringLiteral(
                     "会调整当前已连接显示器的相对位置，持续到当前登录会话结束。要求显示器身份、数量和分辨率"
                     "相符。可在系统设置中改回。")))
        return;
    LYError error;
    // Window restoring is scheduled only once the arrangement was accepted; otherwise the hook's
    // error text is shown.
    if (hooks_.activateDisplayProfile && hooks_.activateDisplayProfile(profileAt(*index), &error)) {
        log(QStringLiteral("已提交显示器排列，等待系统稳定后可恢复窗口。"));
        if (hooks_.scheduleDisplayRestore)
            hooks_.scheduleDisplayRestore(false);
    } else {
        message(QStringLiteral("无法恢复屏幕排列"), error.description);
    }
}

// ---- rules

void QYProfileManager::deleteRecord() {
    if (busy())
        return;
    const std::optional<qsizetype> index = selectedProfileIndex();
    const QJsonArray rules =
        index ? profileAt(*index).value(QStringLiteral("windows")).toArray() : QJsonArray();
    QList<int> selection = hooks_.selectedRuleRows ? hooks_.selectedRuleRows() : QList<int>();
    // Sorting and removing duplicates turns rows 4, 1, 4 into 1, 4. The count shown is then right,
    // no row is removed twice, and checking the first and last row covers those between.
    std::sort(selection.begin(), selection.end());
    selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
    // With no layout selected, rules is empty and every selection fails this test, so index may be
    // dereferenced below.
    if (selection.isEmpty() || selection.first() < 0 || selection.last() >= rules.size())
        return;
    if (!confirm(
            QStringLiteral("删除所选的 %1 条%2？").arg(selection.size()).arg(kRules),
            QStringLiteral("只删除当前布局中选中的记录，不会关闭或移动实际窗口。建议需要时先导出备份。")))
        return;
    const QJsonObject backup = profileAt(*index);
    QJsonArray remaining = rules;
    // Removes from the highest row down, so the lower positions stay valid. For rows 1 and 3,
    // taking 1 first would shift the old row 4 into place 3 and delete the wrong rule.
    for (auto row = selection.crbegin(); row != selection.crend(); ++row)
        remaining.removeAt(*row);
    QJsonObject changed = backup;
    changed.insert(QStringLiteral("windows"), remaining);
    setProfileAt(*index, changed);
    LYError error;
    if (engine_.save(&error)) {
        // The old row numbers now stand for other rules, so the selection is dropped before the
        // refresh; after a failed save it is kept.
        if (hooks_.clearRuleSelection)
            hooks_.clearRuleSelection();
        log(QStringLiteral("已删除 %1 条%2。").arg(selection.size()).arg(kRules));
    } else {
        setProfileAt(*index, backup);
        message(QStringLiteral("删除未保存"), error.description);
    }
    refresh();
}

QYRuleEditor *QYProfileManager::editor() const {
    return editor_;
}

bool QYProfileManager::editorVisible() const {
    return editor_ && editor_->isVisible();
}

void QYProfileManager::editRecord() {
    cancelSwitchingOverlays();
    if (busy() || editorVisible())
        return;
    const std::optional<qsizetype> index = selectedProfileIndex();
    const QList<int> selection = hooks_.selectedRuleRows ? hooks_.selectedRuleRows() : QList<int>();
    if (!index || selection.size() != 1)
        return;
    const QJsonArray rules = profileAt(*index).value(QStringLiteral("windows")).toArray();
    const int row = selection.first();
    if (row < 0 || row >= rules.size())
        return;
    // Only the position is remembered, not the rule, so saveWindowEditor reads the rule afresh
    // from the store and checks both numbers again.
    editingProfile_ = *index;
    editingRecord_ = row;
    // An editor still held here is not visible, as a visible one returned above.
    delete editor_;
    editor_ = new QYRuleEditor(rules.at(row).toObject(), hooks_.window ? hooks_.window() : nullptr);
    editor_->onSave = [this] { saveWindowEditor(); };
    editor_->onCancel = [this] { cancelEditor(); };
    Workspace &workspace = LYPlatform().workspace();
    workspace.activate(workspace.processIdentifier(), LYActivateIgnoringOtherApps);
    editor_->show();
}

void QYProfileManager::saveWindowEditor() {
    if (busy() || !editor_)
        return;
    // The order is x, y, width, height, matching the inserts below. Every field is parsed before
    // anything changes, and the first invalid one returns with the editor still open.
    std::array<double, 4> frame{};
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> value = coordinate(editor_->frameField(i)->text());
        if (!value) {
            message(QStringLiteral("坐标无效"), QStringLiteral("请输入 -100000 到 100000 之间的数值。"));
            return;
        }
        frame[i] = *value;
    }
    // Only the size has a minimum: 40 passes and 39.9 does not, while x and y may be negative.
    if (frame[2] < 40 || frame[3] < 40) {
        message(QStringLiteral("窗口尺寸过小"), QStringLiteral("宽度和高度均需至少 40 个逻辑点。"));
        return;
    }
    // The store may not have the rule any more where the editor found it.
    if (editingProfile_ < 0 || editingProfile_ >= engine_.profiles().size())
        return cancelEditor();
    const QJsonObject backup = profileAt(editingProfile_);
    // The JSON values are copies, so the edit is written back step by step: rule into rules, rules
    // into the profile, profile into the store.
    QJsonArray rules = backup.value(QStringLiteral("windows")).toArray();
    if (editingRecord_ < 0 || editingRecord_ >= rules.size())
        return cancelEditor();
    // Whatever the rule was, it becomes a plain rule for every standard
    // window of its application.
    QJsonObject rule = rules.at(editingRecord_).toObject();
    // Inserting replaces a key's value, and keys not named here keep what the stored rule had.
    rule.insert(QStringLiteral("label"), editor_->nameField()->text());
    rule.insert(QStringLiteral("matchScope"), QStringLiteral("application"));
    rule.insert(QStringLiteral("pattern"), QString(""));
    rule.insert(QStringLiteral("exclusive"), false);
    rule.insert(QStringLiteral("x"), frame[0]);
    rule.insert(QStringLiteral("y"), frame[1]);
    rule.insert(QStringLiteral("width"), frame[2]);
    rule.insert(QStringLiteral("height"), frame[3]);
    rules[editingRecord_] = rule;
    QJsonObject changed = backup;
    changed.insert(QStringLiteral("windows"), rules);
    setProfileAt(editingProfile_, changed);
    LYError error;
    if (!engine_.save(&error)) {
        // The editor and the remembered position stay after a failed save, so what the user typed
        // is kept and can be saved again.
        setProfileAt(editingProfile_, backup);
        message(QStringLiteral("修改未保存"), error.description);
        return;
    }
    refresh();
    cancelEditor();
}

// Also the normal way to close after a successful save, and it may be called with no editor open.
void QYProfileManager::cancelEditor() {
    if (editor_) {
        editor_->hide();
        // Its own button may be what called: it goes once that click is over.
        LYMainAsync([closed = QPointer<QYRuleEditor>(editor_)] { delete closed; });
        // Cleared at once, while the queued deletion holds its own pointer; an editor opened
        // before it runs is therefore not the one deleted.
        editor_ = nullptr;
    }
    // With -1, saveWindowEditor's range checks fail until editRecord sets a new position.
    editingProfile_ = editingRecord_ = -1;
    if (hooks_.resumePendingDisplay)
        hooks_.resumePendingDisplay();
}
