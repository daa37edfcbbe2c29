#include "quicklayout/LYQuickLayout.h"

#include "input/LYCarbonKeys.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "quicklayout/QLApplyWorker.h"
#include "quicklayout/QLLocalApply.h"
#include "quicklayout/QLPlan.h"
#include "quicklayout/QLScreens.h"
#include "quicklayout/QuickLayoutAction.h"

#include <QApplication>
#include <QWidget>

namespace {

qint32 frontmostPID() {
    const std::optional<LYRunningApplication> front = LYPlatform().workspace().frontmostApplication();
    return front ? front->pid : 0;
}

bool sameCombination(const QJsonObject &a, const QJsonObject &b) {
    return a.value("keyCode").toDouble() == b.value("keyCode").toDouble() &&
           a.value("modifiers").toDouble() == b.value("modifiers").toDouble();
}

} // namespace

LYQuickLayout::LYQuickLayout(const QString &path)
    : store_(path), hotkeys_([this](const QString &key) { trigger(key); }) {}

LYQuickLayout::~LYQuickLayout() {
    stop();
}

void LYQuickLayout::log(const QString &text) {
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
    if (!store_.loadWarning().isEmpty())
        log(store_.loadWarning());
    else if (!hotkeys_.errors.isEmpty())
        log(QStringLiteral("部分布局快捷键未生效，请点击对应项目重新设置。"));
}

void LYQuickLayout::registerStored(const QString &key, const QJsonObject &binding) {
    const quint32 keyCode = QLBindingKeyCode(binding);
    const quint32 modifiers = QLBindingModifiers(binding);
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
    queuedExpectedWindow_ = LYAXElement();
    requests_.clear();
    hotkeys_.stop();
    started_ = false;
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
    if (!store_.saveDB(document, error)) {
        if (registration)
            hotkeys_.discard(registration);
        return false;
    }
    if (registration || !binding)
        hotkeys_.adopt(key, registration);
    hotkeys_.errors.remove(key);
    return true;
}

// Why a new binding may not be committed: not a valid combination, then
// another binding's or another feature's, then a reserved command.
std::optional<QString> LYQuickLayout::refusal(const QJsonObject &binding, const QString &key) const {
    if (!QLBinding(binding))
        return QStringLiteral("请使用 Command、Control 或 Option 加按键的组合。");
    const quint32 keyCode = QLBindingKeyCode(binding);
    const quint32 modifiers = QLBindingModifiers(binding);
    std::optional<QString> conflict = shortcutConflict ? shortcutConflict(keyCode, modifiers) : std::nullopt;
    const QJsonObject bindings = store_.db().value("bindings").toObject();
    for (auto it = bindings.begin(); it != bindings.end(); ++it)
        if (it.key() != key && sameCombination(it.value().toObject(), binding))
            conflict = QStringLiteral("已分配给“%1”。").arg(label(it.key()));
    return conflict ? conflict : LYReservedCommandForKeyCode(keyCode, modifiers);
}

// ---- apply

void LYQuickLayout::trigger(const QString &id) {
    const LYAXElement expected = std::exchange(queuedExpectedWindow_, LYAXElement());
    if (QApplication::activeModalWidget() || (canApply && !canApply()))
        return;
    Workspace &workspace = LYPlatform().workspace();
    const qint32 pid = frontmostPID();
    const QList<QLScreenRecord> screens = QLScreens();
    const std::optional<QJsonObject> region = store_.region(id);
    if (screens.isEmpty())
        return;
    if (applying_) {
        requests_.add({id, pid, region || QLIsPlaceAction(id)});
        return;
    }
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
    const QLApplyRequest request{pid, expected, id, screens, region, previous_.framesOf(pid)};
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
    if (outcome.movedFrom) {
        geometryChanged();
        previous_.remember(LYPlatform().workspace().processIdentifier(), window, *outcome.movedFrom);
    }
    log(outcome.status);
}

void LYQuickLayout::completed(const QString &id, qint32 pid, const QLApplyResult &result) {
    applying_ = false;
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
    while (std::optional<QLPendingRequest> request = requests_.takeFirst()) {
        if (request->pid != front)
            continue;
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
