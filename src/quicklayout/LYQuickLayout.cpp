/*
 * Turns hot key presses into window moves and keeps the store, the registered keys, the two pages
 * and the editor in step. trigger filters a press, then handles this program's own window directly
 * or hands a request to the serial queue; completed runs back on the main thread, records the old
 * frame and feeds waiting presses to trigger again. The editor and remove change a copy of the
 * document and pass it to commit, which registers, saves and adopts in that order. applying_ marks
 * an action in flight, and editor_ holds either the picker's panel or the region editor, so either
 * one blocks new presses while visible.
 */
#include "quicklayout/LYQuickLayout.h"

#include "base/LYJsonFile.h"
#include "input/LYCarbonKeys.h"
#include "platform/Accessibility.h"
#include "platform/Alerts.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "quicklayout/LYInteractiveGeometry.h"
#include "quicklayout/LYRegionTemplatePicker.h"
#include "quicklayout/QLApplyWorker.h"
#include "quicklayout/QLLocalApply.h"
#include "quicklayout/QLPageView.h"
#include "quicklayout/QLPlan.h"
#include "quicklayout/QLRegionDraft.h"
#include "quicklayout/QLRegionEditor.h"
#include "quicklayout/QLScreens.h"
#include "quicklayout/QuickLayoutAction.h"
#include "ui/QYLabel.h"
#include "ui/QYOwnWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>

namespace {

qint32 frontmostPID() {
    return LYPlatform().workspace().frontmostProcessIdentifier();
}

// Compares the two numbers and ignores the label, so a binding whose key title alone differs is
// the same combination. A missing number reads as 0.
bool sameCombination(const QJsonObject &a, const QJsonObject &b) {
    return a.value("keyCode").toDouble() == b.value("keyCode").toDouble() &&
           a.value("modifiers").toDouble() == b.value("modifiers").toDouble();
}

} // namespace

LYQuickLayout::LYQuickLayout(const QString &path)
    : store_(path), hotkeys_([this](const QString &key) { trigger(key); }) {}

LYQuickLayout::~LYQuickLayout() {
    // stop closes an open picker but leaves a region editor standing, so the panel is deleted
    // here. After a picker was closed editor_ is null and the delete does nothing.
    stop();
    delete editor_.data();
}

void LYQuickLayout::log(const QString &text) {
    for (QLPageView *page : {presets_.data(), regions_.data()})
        if (page)
            page->status()->setText(text);
    if (onDiagnostic)
        onDiagnostic(text);
}

// ---- hot keys

void LYQuickLayout::start() {
    if (started_)
        return;
    started_ = true;
    const QJsonObject bindings = store_.db().value("bindings").toObject();
    for (auto it = bindings.begin(); it != bindings.end(); ++it)
        registerStored(it.key(), it.value().toObject());
    // Has to follow the registrations: bindingText marks a key as inactive from the errors they
    // leave behind.
    reloadRows();
    // One message at most, since each log call replaces the status text of the pages; a load
    // warning goes before the hot key errors.
    if (!store_.loadWarning().isEmpty())
        log(store_.loadWarning());
    else if (!hotkeys_.errors.isEmpty())
        log(QStringLiteral("部分布局快捷键未生效，请点击对应项目重新设置。"));
}

void LYQuickLayout::registerStored(const QString &key, const QJsonObject &binding) {
    const quint32 keyCode = QLBindingKeyCode(binding);
    const quint32 modifiers = QLBindingModifiers(binding);
    // Left in errors without a status line of its own; start reports such bindings with one
    // summary at the end.
    if (const std::optional<QString> conflict =
            shortcutConflict ? shortcutConflict(keyCode, modifiers) : std::nullopt) {
        hotkeys_.errors[key] = *conflict;
        return;
    }
    // A file may hold what the commit refuses: ⌘W, ⌘M and ⌘Q stay the
    // window's and the application's own.
    if (const std::optional<QString> reserved = LYReservedCommandForKeyCode(keyCode, modifiers)) {
        hotkeys_.errors[key] = QStringLiteral("%1 为保留操作，未启用此组合。").arg(*reserved);
        log(QStringLiteral("“%1”（%2）：%3").arg(label(key), QLBindingText(binding), hotkeys_.errors[key]));
        return;
    }
    LYError error;
    if (const QLRegistration registration = hotkeys_.registerBinding(binding, key, &error))
        hotkeys_.adopt(key, registration);
    else
        hotkeys_.errors[key] = error.description.isEmpty() ? QStringLiteral("未注册") : error.description;
}

void LYQuickLayout::stop() {
    // Emptying the queue first means that an action still in flight finds nothing to drain when it
    // completes. applying_ is left alone, because completed clears it.
    queuedExpectedWindow_ = LYAXElement();
    requests_.clear();
    hotkeys_.stop();
    started_ = false;
    if (capturePicker_)
        cancelEditor();
}

std::optional<QString> LYQuickLayout::conflictForKeyCode(quint32 keyCode, quint32 modifiers) const {
    const QJsonObject bindings = store_.db().value("bindings").toObject();
    for (auto it = bindings.begin(); it != bindings.end(); ++it) {
        const QJsonObject binding = it.value().toObject();
        if (QLBindingKeyCode(binding) == keyCode && QLBindingModifiers(binding) == modifiers)
            return QStringLiteral("已分配给窗口布局“%1”。").arg(label(it.key()));
    }
    return std::nullopt;
}

bool LYQuickLayout::commit(const QJsonObject &document, const std::optional<QJsonObject> &binding,
                           const QString &key, LYError *error) {
    const QJsonObject bindings = store_.db().value("bindings").toObject();
    const QJsonValue old = bindings.value(key);
    // The same combination, still registered, needs no second registration. If it is stored but
    // inactive, this is false, so saving it again makes a new attempt.
    const bool unchanged =
        binding && old.isObject() && sameCombination(*binding, old.toObject()) && hotkeys_.isRegistered(key);
    QLRegistration registration;
    if (binding && !unchanged) {
        if (const std::optional<QString> refused = refusal(*binding, key))
            return QLFail(error, *refused);
        registration = hotkeys_.registerBinding(*binding, key, error);
        if (!registration)
            return false;
    }
    // The new key is registered but not yet adopted while the file is written. A failed write
    // therefore discards just the new registration, and the key's former one stays in force.
    if (!store_.saveDB(document, error)) {
        if (registration)
            hotkeys_.discard(registration);
        return false;
    }
    // Three cases: a new registration is adopted, a cleared binding adopts the empty registration,
    // and an unchanged binding skips this so that its live registration is not replaced by an
    // empty one.
    if (registration || !binding)
        hotkeys_.adopt(key, registration);
    hotkeys_.errors.remove(key);
    reloadRows();
    return true;
}

// Why a new binding may not be committed: not a valid combination, then
// another binding's or another feature's, then a reserved command.
std::optional<QString> LYQuickLayout::refusal(const QJsonObject &binding, const QString &key) const {
    if (!QLBinding(binding))
        return QStringLiteral("请使用 %1加按键的组合。").arg(QLRequiredModifiers());
    const quint32 keyCode = QLBindingKeyCode(binding);
    const quint32 modifiers = QLBindingModifiers(binding);
    std::optional<QString> conflict = shortcutConflict ? shortcutConflict(keyCode, modifiers) : std::nullopt;
    const QJsonObject bindings = store_.db().value("bindings").toObject();
    // The key's own stored binding is skipped, so a key does not conflict with itself. A match
    // here replaces the message from shortcutConflict, as it names the layout that holds the
    // combination.
    for (auto it = bindings.begin(); it != bindings.end(); ++it)
        if (it.key() != key && sameCombination(it.value().toObject(), binding))
            conflict = QStringLiteral("已分配给“%1”。").arg(label(it.key()));
    return conflict ? conflict : LYReservedCommandForKeyCode(keyCode, modifiers);
}

// ---- apply

void LYQuickLayout::trigger(const QString &id) {
    // Taken out before the gates, so that a press dropped below cannot leave its expected window
    // behind for a later, unrelated press.
    const LYAXElement expected = std::exchange(queuedExpectedWindow_, LYAXElement());
    if (editorVisible() || QYAttachedSheet(host_) || QApplication::activeModalWidget() ||
        (canApply && !canApply()))
        return;
    Workspace &workspace = LYPlatform().workspace();
    const qint32 pid = frontmostPID();
    const QList<QLScreenRecord> screens = QLScreens();
    const std::optional<QJsonObject> region = store_.region(id);
    if (screens.isEmpty())
        return;
    // The process in front is recorded at the time of the press; drainRequests compares it later
    // to drop presses meant for another application.
    if (applying_) {
        requests_.add({id, pid, region || QLIsPlaceAction(id)});
        return;
    }
    // The program's own windows are moved synchronously through their widgets, which is why this
    // branch comes before the Accessibility check.
    if (pid == workspace.processIdentifier()) {
        applying_ = true;
        applyLocal(id, region, screens);
        applying_ = false;
        return;
    }
    if (!LYPlatform().accessibility().isProcessTrusted()) {
        log(QStringLiteral("请在系统设置中授予岚页辅助功能权限。"));
        return;
    }
    applying_ = true;
    // Everything the worker needs is copied on the main thread, including the earlier frames from
    // previous_, so the worker does not read the controller's state.
    const QLApplyRequest request{pid, expected, id, screens, region, previous_.framesOf(pid)};
    // The worker carries this along but does not use it. The weak pointer is tested on the main
    // thread, where the controller is also destroyed, so the object cannot go away between the
    // test and the call.
    queue_.async([this, request, alive = std::weak_ptr<int>(alive_)] {
        const QLApplyResult result = QLApplyToFocusedWindow(request);
        LYMainAsync([this, alive, id = request.id, pid = request.pid, result] {
            if (!alive.expired())
                completed(id, pid, result);
        });
    });
}

void LYQuickLayout::applyLocal(const QString &id, const std::optional<QJsonObject> &region,
                               const QList<QLScreenRecord> &screens) {
    QWidget *window = QApplication::activeWindow();
    const QLLocalOutcome outcome =
        QLApplyLocalAction(id, region, screens, window, previous_.frameOf(window), label(id));
    // Set when the action moved the window; the old frame is then filed under this process, with
    // the widget as the window.
    if (outcome.movedFrom) {
        geometryChanged();
        previous_.remember(LYPlatform().workspace().processIdentifier(), window, *outcome.movedFrom);
    }
    log(outcome.status);
}

void LYQuickLayout::completed(const QString &id, qint32 pid, const QLApplyResult &result) {
    // Must be cleared before draining: with it still set, trigger would put the drained press back
    // into the queue and nothing would start it.
    applying_ = false;
    // Remembered before the drain, because a waiting press builds its request from previous_ and
    // has to see this frame.
    if (result.moved) {
        previous_.remember(pid, result.window, result.before);
        geometryChanged();
    }
    log(result.error.isEmpty() ? QStringLiteral("已应用：%1").arg(label(id)) : result.error);
    drainRequests(result.window);
}

// A waiting press runs against the window just handled while its application
// is still in front; presses of other applications are dropped on the way. A
// press that starts no worker (gated, handled at once, refused) lets the next
// one run now rather than after some later action.
void LYQuickLayout::drainRequests(const LYAXElement &window) {
    const qint32 front = frontmostPID();
    // Example with process 10 in front and presses A (10), B (20), C (10): A starts a worker and
    // the loop returns. When A completes, B is dropped and C runs.
    while (std::optional<QLPendingRequest> request = requests_.takeFirst()) {
        if (request->pid != front)
            continue;
        // Set anew for each press, since trigger empties it every time.
        queuedExpectedWindow_ = window;
        trigger(request->action);
        if (applying_)
            return;
    }
}

void LYQuickLayout::geometryChanged() {
    if (onWindowGeometryChanged)
        onWindowGeometryChanged();
}

// ---- pages

QWidget *LYQuickLayout::viewForRegions(bool regions, QWidget *host) {
    host_ = host;
    // Created without a parent and held here through a QPointer, which does not own it, so the
    // caller has to take the page over.
    auto *page = new QLPageView(regions);
    page->onEdit = [this](const QString &id) { edit(id); };
    page->onRemove = [this](const QString &id) { remove(id); };
    page->onCapture = [this] { capture(); };
    (regions ? regions_ : presets_) = page;
    reloadRows();
    return page;
}

void LYQuickLayout::reloadRows() {
    for (QLPageView *page : {presets_.data(), regions_.data()})
        if (page)
            page->clearRows();
    // Named places carry no region in their row, whereas custom ones below pass theirs along.
    if (presets_)
        for (const QuickLayoutAction &action : QLActions())
            presets_->addRow({action.id, action.title, QString(), bindingText(action.id), std::nullopt});
    if (!regions_)
        return;
    const QJsonArray regions = store_.db().value("regions").toArray();
    for (const QJsonValue &value : regions) {
        const QJsonObject region = value.toObject();
        const QString id = region.value("id").toString();
        regions_->addRow({id, region.value("name").toString(),
                          QStringLiteral("通用模式 · 快捷键作用于当前活动窗口"), bindingText(id), region});
    }
    if (regions.isEmpty())
        regions_->addHint(QStringLiteral("还没有自定义布局。先摆好一个窗口，再点击上方按钮取样。"));
}

QString LYQuickLayout::bindingText(const QString &id) const {
    // The stored text is shown even when registration failed, with a suffix, so the user can see
    // which combination needs changing.
    const QJsonValue binding = store_.db().value("bindings").toObject().value(id);
    if (!binding.isObject())
        return QStringLiteral("设置快捷键…");
    const QString text = QLBindingText(binding.toObject());
    return hotkeys_.errors.contains(id) ? text + QStringLiteral(" · 未生效") : text;
}

void LYQuickLayout::alert(const QString &text) {
    // An open editor or picker takes the sheet, as it is itself in front of the host.
    QWidget *sheet = editorVisible() ? editor_.data() : host_.data();
    if (!sheet) {
        log(text);
        return;
    }
    LYPlatform().alerts().runModal(LYAlert{.message = QStringLiteral("窗口布局"),
                                           .detail = text,
                                           .buttons = {QStringLiteral("好")},
                                           .sheetWindow = sheet});
}

void LYQuickLayout::remove(const QString &id) {
    if (editorVisible())
        return;
    // Without the workspace window the confirmation stands alone.
    const LYAlert confirmation{.message = QStringLiteral("删除“%1”？").arg(label(id)),
                               .detail = QStringLiteral("只移除此布局及其快捷键，不会移动或关闭窗口。"),
                               .buttons = {QStringLiteral("删除"), QStringLiteral("取消")},
                               .sheetWindow = host_.data()};
    // The result is the index of the button, so 0 is the delete button and every other answer
    // keeps the layout.
    if (LYPlatform().alerts().runModal(confirmation) != 0)
        return;
    QJsonObject document = copyDB();
    // The region and its binding leave the same copy of the document, so one write removes both
    // and no binding is left pointing at a missing region.
    QJsonArray regions;
    for (const QJsonValue &region : document.value("regions").toArray())
        if (region.toObject().value("id").toString() != id)
            regions.append(region);
    QJsonObject bindings = document.value("bindings").toObject();
    bindings.remove(id);
    document["regions"] = regions;
    document["bindings"] = bindings;
    LYError error;
    // Without a binding, commit releases the hot key once the file is saved; if saving fails, both
    // the region and its key remain.
    if (!commit(document, std::nullopt, id, &error)) {
        alert(error.description);
        return;
    }
    log(QStringLiteral("布局及快捷键已删除。"));
}

// ---- region editor

QLPanel *LYQuickLayout::editor() const {
    return editor_;
}

// True for the picker as well, since capture stores the picker's panel in editor_.
bool LYQuickLayout::editorVisible() const {
    return editor_ && editor_->isVisible();
}

QLRegionEditor *LYQuickLayout::regionEditor() const {
    // Null when the open panel is of another type, which makes saveEditor do nothing.
    return qobject_cast<QLRegionEditor *>(editor_.data());
}

void LYQuickLayout::capture() {
    if (editorVisible())
        return;
    if (!LYPlatform().accessibility().isProcessTrusted()) {
        alert(QStringLiteral("需要辅助功能权限才能读取窗口位置，请在系统设置中授权岚页。"));
        return;
    }
    closedPicker_.reset();
    capturePicker_ = std::make_unique<LYRegionTemplatePicker>();
    // Both callbacks are in place before the picker is presented, so an early choice or cancel is
    // not lost.
    capturePicker_->onChoose = [this](const LYWindowItemRef &item) { useCaptureItem(item); };
    capturePicker_->onCancel = [this] { cancelEditor(); };
    capturePicker_->presentForWindow(host_);
    editor_ = capturePicker_->panel();
    log(QStringLiteral("选中窗口后查看屏幕示意；只保存位置和大小，供当前活动窗口使用。"));
}

void LYQuickLayout::useCaptureItem(const LYWindowItemRef &item) {
    if (!item)
        return;
    // The window may have moved or closed since it was listed, so its frame is read again. An item
    // without an element keeps the frame from the list.
    if (!item->axElement.isNull()) {
        const QRectF frame = LYReadInteractiveWindowFrame(item->axElement);
        const LYAXValueResult subrole =
            LYPlatform().accessibility().copyAttributeValue(item->axElement, QStringLiteral("AXSubrole"));
        if (!QLValidRect(QLRect(frame)) || subrole.error != LYAXErrorSuccess ||
            subrole.value.toString() != QLatin1String("AXStandardWindow")) {
            alert(QStringLiteral("模板窗口已关闭或不是普通窗口，请刷新后重新选择。"));
            return;
        }
        item->frame = frame;
    }
    const QList<QLScreenRecord> screens = QLScreens();
    const QLScreenRecord *screen = QLScreenForRect(screens, item->frame);
    // Returning before closeEditor leaves the picker open for another choice.
    if (!screen)
        return;
    // One more than the regions stored: with three it is 4, and after deleting one it is 3 again.
    // Numbers can repeat; the UUID is what identifies a region.
    const int number = int(store_.db().value("regions").toArray().size()) + 1;
    draft_ = QLSampledRegion(LYNewUUIDString(), number,
                             {item->bundleID, item->appName, item->title, item->frame}, *screen);
    // Closes the picker but keeps the draft just sampled, which is not in the store until
    // saveEditor commits it.
    closeEditor(false);
    editingID_ = draft_->value("id").toString();
    openEditor(true);
}

void LYQuickLayout::edit(const QString &id) {
    if (editorVisible())
        return;
    editingID_ = id;
    // Empty for a named place, and that is what selects the short hot key editor instead of the
    // full one.
    draft_ = store_.region(id);
    openEditor(draft_.has_value());
}

void LYQuickLayout::openEditor(bool full) {
    // Looked up in the store, so a freshly sampled region, whose id is new, opens without a hot
    // key.
    const QJsonValue binding = store_.db().value("bindings").toObject().value(editingID_);
    auto *panel = new QLRegionEditor(
        full ? QStringLiteral("保存为通用窗口模式") : label(editingID_), full ? draft_ : std::nullopt,
        binding.isObject() ? std::optional(binding.toObject()) : std::nullopt, host_);
    panel->onSave = [this] { saveEditor(); };
    panel->onCancel = [this] { cancelEditor(); };
    editor_ = panel;
    panel->show();
}

void LYQuickLayout::cancelEditor() {
    closeEditor(true);
}

void LYQuickLayout::closeEditor(bool dropDraft) {
    // Tested first because editor_ then points at the picker's panel, which belongs to the picker
    // and must not reach the deletion below.
    if (capturePicker_) {
        capturePicker_->cancel();
        // It may be closing from inside one of its own callbacks.
        closedPicker_ = std::move(capturePicker_);
    } else if (QLPanel *panel = editor_) {
        panel->hide();
        // Not inside the click of one of its own buttons.
        LYMainAsync([closed = QPointer<QLPanel>(panel)] { delete closed.data(); });
    }
    // Cleared at once although the deletion is still pending, so editorVisible is false right away
    // and another editor can open.
    editor_ = nullptr;
    if (dropDraft)
        draft_.reset();
}

void LYQuickLayout::saveEditor() {
    QLRegionEditor *panel = regionEditor();
    if (!panel)
        return;
    QJsonObject document = copyDB();
    // A draft exists for regions alone; for a named place just the binding changes. Edits go into
    // a copy, so a refused input leaves the stored document as it was.
    if (draft_ && !editRegion(document))
        return;
    // Stays empty when no key is selected, which tells commit to release the key's present hot
    // key.
    std::optional<QJsonObject> binding;
    QJsonObject bindings = document.value("bindings").toObject();
    if (const std::optional<quint32> keyCode = panel->selectedKeyCode()) {
        binding = QJsonObject{{"keyCode", int(*keyCode)},
                              {"modifiers", int(panel->modifierMask())},
                              {"label", panel->selectedKeyTitle()}};
        bindings[editingID_] = *binding;
    } else {
        bindings.remove(editingID_);
    }
    document["bindings"] = bindings;
    LYError error;
    // On failure the editor stays open with its input, and the alert attaches to it.
    if (!commit(document, binding, editingID_, &error)) {
        alert(error.description);
        return;
    }
    cancelEditor();
    log(binding ? QStringLiteral("快捷键已保存并启用。切换到目标窗口即可使用。")
                : QStringLiteral("已保存；此项未分配快捷键。"));
}

// The full editor's region into the draft and into the document's regions:
// false, with an alert, when the name or the geometry is not usable.
bool LYQuickLayout::editRegion(QJsonObject &document) {
    // Expects an open region editor and a draft; saveEditor checks both before calling, and
    // neither is checked again here.
    QLRegionEditor *panel = regionEditor();
    const QString name = panel->nameField()->text().trimmed();
    if (name.isEmpty()) {
        alert(QStringLiteral("请填写区域名称。"));
        return false;
    }
    QRectF rect;
    LYError error;
    // The typed geometry is read against the screen stored in the draft, not against the screens
    // connected now.
    if (!QLReadGeometry(panel->geometryTexts(), QLReadRect(draft_->value("screen").toObject()), &rect,
                        &error)) {
        alert(error.description);
        return false;
    }
    // A reference, so the draft itself changes and keeps these values if the commit later fails.
    QJsonObject &region = *draft_;
    region["rect"] = QLRect(rect);
    region["name"] = name;
    region["scope"] = QStringLiteral("active");
    region["placement"] =
        panel->placementPopup()->currentIndex() == 1 ? QStringLiteral("current") : QStringLiteral("original");
    // Numbers, as the original wrote them, not JSON true and false.
    region["scale"] = panel->scaleCheck()->isChecked() ? 1 : 0;
    QJsonArray regions = document.value("regions").toArray();
    const auto same = [this](const QJsonValue &value) {
        return value.toObject().value("id").toString() == editingID_;
    };
    // An existing region is replaced in place and keeps its row: editing b in a, b, c leaves the
    // order alone, while a new d goes to the end.
    if (const auto found = std::find_if(regions.begin(), regions.end(), same); found != regions.end())
        *found = region;
    else
        regions.append(region);
    document["regions"] = regions;
    return true;
}
