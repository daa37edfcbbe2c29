/*
 * Keeps the keyboard and pointer tap, the direct shortcuts and the status text in line with the
 * session, the permissions and the features that need input. Notices and user requests mostly just
 * set recoveryPending_ and call refreshHealth(), which a repeating timer also runs; that one pass
 * reads the system, works out the wanted routes and then builds, replaces or removes the tap.
 * Events take a separate path, from the tap through tapCallback() to the router. held_ records
 * what has been suppressed and is shared by both paths.
 */
#include "input/LYEventHub.h"

#include "base/Dispatch.h"
#include "base/LYNotificationCenter.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/Session.h"
#include "platform/Workspace.h"

namespace {

// Clears a flag however the scope ends.
class LYFlagGuard {
  public:
    explicit LYFlagGuard(bool &flag) : flag_(flag) { flag_ = true; }
    ~LYFlagGuard() { flag_ = false; }

  private:
    bool &flag_;
};

// Counts the nesting depth of the tap callback however it ends.
class LYDepthGuard {
  public:
    explicit LYDepthGuard(quint64 &depth) : depth_(depth) { ++depth_; }
    ~LYDepthGuard() { --depth_; }

  private:
    quint64 &depth_;
};

QString nameOr(const QString &name, const QString &fallback) {
    return name.isEmpty() ? fallback : name;
}

} // namespace

// self_ holds a pointer to the hub for the timer and queued blocks to take weakly: once the hub
// and its self_ are gone, lock() fails and they do nothing. A successful lock keeps that pointer
// alive, not the hub.
LYEventHub::LYEventHub(LYEventHubCallbacks &callbacks, LYEventHubClient &client, QString healthLogPath)
    : callbacks_(callbacks), client_(client), router_(*this),
      tap_(LYPlatform().eventTap(),
           [this](quint32 type, const InputEvent *event) { return tapCallback(type, event); }),
      log_(std::move(healthLogPath)), self_(std::make_shared<LYEventHub *>(this)) {}

LYEventHub::~LYEventHub() {
    // The workspace handlers capture this directly, so they must be removed before the hub goes.
    // Unlike stop(), this calls neither the client nor the callbacks.
    if (healthTimer_)
        healthTimer_->invalidate();
    for (quint64 token : observers_)
        LYPlatform().workspace().notificationCenter().removeObserver(token);
}

// ---- Start and stop

void LYEventHub::start() {
    if (started_)
        return;
    // Set first, because recordHealthEvent() and refreshHealth() return at once while it is false.
    started_ = true;
    client_.hubStarting();
    observeWorkspace();
    std::weak_ptr<LYEventHub *> weak = self_;
    healthTimer_ = LYTimer::scheduled(
        HealthInterval, true,
        [weak] {
            if (auto hub = weak.lock())
                (*hub)->refreshHealth();
        },
        HealthTolerance);
    // Makes the refresh below go through recover() if a route is wanted, so a start begins with
    // rebuilt shortcuts and no leftover key state.
    recoveryPending_ = true;
    recordHealthEvent(QStringLiteral("快捷键服务启动：安全输入无空档恢复"));
    refreshHealth();
}

void LYEventHub::stop() {
    client_.dropPendingActivations();
    held_.dockSuppressedButtons.clear();
    held_.windowSuppressedKeys.clear();
    cancelWindowSwitcher();
    windowOverlayActive_ = false;
    client_.stopDirectShortcuts();
    // From here on a refresh or health line still queued on main finds the hub stopped and does
    // nothing.
    started_ = false;
    if (healthTimer_)
        healthTimer_->invalidate();
    healthTimer_.reset();
    for (quint64 token : observers_)
        LYPlatform().workspace().notificationCenter().removeObserver(token);
    // Emptied so that a later start() registers afresh and the destructor does not remove the same
    // tokens again.
    observers_.clear();
    client_.dismissAppBar();
    removeTap();
    statusSummary_ = QStringLiteral("应用切换已停止");
}

void LYEventHub::observeWorkspace() {
    LYNotificationCenter &center = LYPlatform().workspace().notificationCenter();
    const auto observe = [&](const QString &name, auto handler) {
        observers_.append(center.addObserver(name, nullptr, handler));
    };
    observe(LYWorkspaceDidLaunchApplication, [this](const LYNotification &) { client_.candidatesChanged(); });
    observe(LYWorkspaceDidTerminateApplication,
            [this](const LYNotification &) { client_.candidatesChanged(); });
    observe(LYWorkspaceDidActivateApplication,
            [this](const LYNotification &note) { client_.applicationActivated(note.userInfo); });
    for (const QString &name : {LYWorkspaceSessionDidResignActive, LYWorkspaceWillSleep})
        observe(name, [this](const LYNotification &note) { inactive(note.name); });
    for (const QString &name : {LYWorkspaceSessionDidBecomeActive, LYWorkspaceDidWake})
        observe(name, [this](const LYNotification &note) { active(note.name); });
}

// ---- Session notices

void LYEventHub::inactive(const QString &name) {
    client_.dropPendingActivations();
    cancelWindowSwitcher();
    // Written directly instead of waiting for readSession(), which then sees a change, and
    // announces it, when the session next reads usable. recoveryPending_ stays set until a refresh
    // gets as far as recover().
    sessionActive_ = false;
    recoveryPending_ = true;
    client_.setDirectShortcutsAvailable(false);
    client_.dismissAppBar();
    removeTap();
    // Sent on every such notice, also when the session was unusable already.
    LYNotify(callbacks_.onSessionAvailabilityChanged, false);
    recordHealthEvent(QStringLiteral("暂停快捷键：%1").arg(nameOr(name, QStringLiteral("会话不可用"))));
}

// The session gate is left to the refresh: it resumes only when the session
// reads usable, which after a wake into a locked screen it does not.
void LYEventHub::active(const QString &name) {
    cancelWindowSwitcher();
    recoveryPending_ = true;
    client_.dismissAppBar();
    removeTap();
    client_.setDirectShortcutsAvailable(false);
    recordHealthEvent(
        QStringLiteral("收到恢复通知：%1，等待可用会话").arg(nameOr(name, QStringLiteral("会话恢复"))));
    // With the session still locked, applyTapRule() returns before recover(), so the pending
    // recovery survives for a later refresh.
    refreshHealth();
}

// ---- Overlay, repair, health lines

void LYEventHub::setWindowOverlayActive(bool active) {
    if (active == windowOverlayActive_)
        return;
    windowOverlayActive_ = active;
    if (active)
        client_.dismissAppBar();
    // Refreshes at once because the overlay decides whether direct shortcuts are available and
    // whether the tap may be replaced.
    refreshHealth();
}

void LYEventHub::recoverShortcuts() {
    cancelWindowSwitcher();
    recoveryPending_ = true;
    client_.dismissAppBar();
    recordHealthEvent(QStringLiteral("用户请求修复快捷键"));
    refreshHealth();
}

void LYEventHub::recordHealthEvent(const QString &text) {
    // Checked again when a line deferred below comes back through this method, so one queued just
    // before stop() is dropped.
    if (!started_ || text.isEmpty())
        return;
    // The tap callback never waits on the file system.
    if (eventCallbackDepth_ > 0) {
        std::weak_ptr<LYEventHub *> weak = self_;
        LYMainAsync([weak, text] {
            if (auto hub = weak.lock())
                (*hub)->recordHealthEvent(text);
        });
        return;
    }
    log_.append(text);
    LYNotify(callbacks_.onDiagnostic, text);
}

void LYEventHub::postRefresh() {
    std::weak_ptr<LYEventHub *> weak = self_;
    LYMainAsync([weak] {
        if (auto hub = weak.lock())
            (*hub)->refreshHealth();
    });
}

// ---- Events

const InputEvent *LYEventHub::tapCallback(quint32 type, const InputEvent *event) {
    // The depth tells recordHealthEvent() to defer its writing and applyTapRule() not to replace
    // the tap whose callback is still running.
    LYDepthGuard depth(eventCallbackDepth_);
    return handleEvent(event, type);
}

const InputEvent *LYEventHub::handleEvent(const InputEvent *event, quint32 type) {
    return router_.handleEvent(event, type);
}

void LYEventHub::reconcileSecureInput(bool on) {
    // Acts on changes alone, so repeated calls with the same state cancel and log nothing.
    if (on == lastSecureInput_)
        return;
    lastSecureInput_ = on;
    if (on) {
        // A set onSecureInputBegan takes over the decision about an open switcher; the hub cancels
        // it itself just when there is no such callback.
        if (callbacks_.onSecureInputBegan)
            callbacks_.onSecureInputBegan();
        else
            cancelWindowSwitcher();
        client_.dismissAppBar();
        // An event tap gets no key events during secure input, so releases would be missed and
        // these records would go stale.
        held_.clear();
        recordHealthEvent(
            QStringLiteral("安全输入开启：应用条暂停原始按键接管；应用直达与窗口注册热键独立保留"));
        return;
    }
    // Nothing is cancelled: the next event routes normally, and the tap is
    // replaced without a gap once the keyboard is idle.
    refreshTapAfterSecure_ = true;
    recordHealthEvent(QStringLiteral("安全输入结束：监听直接恢复，不取消新切换"));
}

// ---- System reads

bool LYEventHub::windowAccessGranted() const {
    return LYPlatform().accessibility().isProcessTrusted(false);
}

std::optional<QVariantMap> LYEventHub::currentSessionSnapshot() const {
    return LYPlatform().session().currentDictionary();
}

bool LYEventHub::secureInputActive() const {
    return LYPlatform().session().secureEventInputEnabled();
}

// ---- The tap

void LYEventHub::removeTap() {
    // Without a tap the matching releases cannot arrive. Records left behind would also keep
    // wantedRoutes() asking for the window and Dock routes.
    held_.dockSuppressedButtons.clear();
    held_.windowSuppressedKeys.clear();
    tap_.remove();
    held_.suppressedKeys.clear();
}

bool LYEventHub::keyboardIdleForTapReplacement() {
    // held_ covers what the hub suppressed; the session flags add modifiers that are down without
    // its having taken them.
    return !client_.appBarChordHeld() && !client_.appBarPreviewShowing() && !windowOverlayActive_ &&
           held_.empty() && (LYPlatform().eventTap().combinedSessionFlags() & LYEventModifierMask) == 0;
}

// ---- The health refresh

void LYEventHub::refreshHealth() {
    if (!started_)
        return;
    // Client and callback calls made during a refresh may ask for another one. Such requests
    // collapse into a single flag, however many there are.
    if (refreshingHealth_) {
        healthRefreshAgain_ = true;
        return;
    }
    {
        LYFlagGuard running(refreshingHealth_);
        // The order matters: the gap and session checks set recoveryPending_ and sessionActive_,
        // and the secure-input check sets refreshTapAfterSecure_, all of which the route and tap
        // steps below read in this same pass.
        gapRule(LYWallTime());
        readSession();
        const bool secure = secureInputActive();
        reconcileSecureInput(secure);

        ++healthTicks_;
        // Counts refreshes of whatever origin, not timer ticks. If the fifth falls while the chord
        // is held or a preview shows, the candidates wait for the tenth.
        if (healthTicks_ % 5 == 0 && !client_.appBarChordHeld() && !client_.appBarPreviewShowing())
            client_.refreshCandidates();

        const Routes routes = wantedRoutes();
        applyTapRule(routes, secure);

        // Taken after the tap rule, since the text depends on whether the tap is ready now.
        statusSummary_ = statusText(secure);
        const bool preview = client_.appBarPreviewShowing();
        // Secure input is left out on purpose of this condition: direct shortcuts stay available
        // while the app bar pauses.
        client_.setDirectShortcutsAvailable(routes.appBar && !preview && !windowOverlayActive_);
        const QString state = QStringLiteral("%1；%2").arg(statusSummary_, client_.directShortcutsSummary());
        // An unchanged state writes no line, so a steady hub does not fill the log with each tick.
        if (state != lastHealthState_) {
            lastHealthState_ = state;
            recordHealthEvent(state);
        }
        client_.healthRefreshed({statusSummary_, secure, routes.appBar, preview, eventTapReady()});
    }
    // A request made during the refresh runs once, after it, never inside it.
    if (healthRefreshAgain_) {
        // Cleared before posting, so a request made during the posted refresh counts as a new one.
        healthRefreshAgain_ = false;
        postRefresh();
    }
}

void LYEventHub::gapRule(double now) {
    // Zero means there is no earlier check to compare with. The difference is absolute because
    // wall time can also be set back: with the five seconds the message names, 100 followed by 94
    // is a gap just as 100 followed by 106 is.
    if (lastHealthCheck_ > 0 && std::abs(now - lastHealthCheck_) > HealthGap) {
        cancelWindowSwitcher();
        recoveryPending_ = true;
        recordHealthEvent(QStringLiteral("健康检查中断超过5秒，重新核对会话与键盘资源"));
    }
    lastHealthCheck_ = now;
}

void LYEventHub::readSession() {
    const bool usable = LYSessionUsable(currentSessionSnapshot(), LYPlatform().session().effectiveUserID());
    // After inactive() the flag is already false, so a session that still reads locked is not
    // announced a second time here.
    if (usable == sessionActive_)
        return;
    cancelWindowSwitcher();
    sessionActive_ = usable;
    recoveryPending_ = true;
    recordHealthEvent(usable ? QStringLiteral("会话已解锁且位于前台，准备恢复快捷键")
                             : QStringLiteral("会话锁定、切换或暂不可读，暂停快捷键"));
    LYNotify(callbacks_.onSessionAvailabilityChanged, usable);
}

LYEventHub::Routes LYEventHub::wantedRoutes() {
    Routes routes;
    routes.inputAllowed = windowAccessGranted() && sessionActive_;
    routes.appBar = routes.inputAllowed && client_.appSwitchingEnabled() && !client_.settingsLoadBlocked();
    // A suppressed key or button keeps its route wanted after the feature stops asking, so the tap
    // is still there to see the release.
    routes.window = LYAsk(callbacks_.windowKeyboardNeeded) || !held_.windowSuppressedKeys.empty();
    routes.dockPointer = LYAsk(callbacks_.dockPointerNeeded) || !held_.dockSuppressedButtons.empty();
    routes.focus = LYAsk(callbacks_.focusPointerNeeded);
    return routes;
}

// Without permission or a usable session the switcher is cancelled and the tap removed; with no
// route wanted just the app bar and the tap go. A showing preview outlives both cases and also
// puts off a pending recovery, whose flag stays set.
void LYEventHub::applyTapRule(const Routes &routes, bool secure) {
    if (!routes.inputAllowed) {
        cancelWindowSwitcher();
        if (!client_.appBarPreviewShowing())
            client_.dismissAppBar();
        removeTap();
        return;
    }
    if (!routes.any()) {
        if (!client_.appBarPreviewShowing())
            client_.dismissAppBar();
        removeTap();
        return;
    }
    if (recoveryPending_ && !client_.appBarPreviewShowing())
        recover();
    ensureEventTap();
    // The replacement comes last in the condition, so it is tried once the other tests hold. If it
    // fails, refreshTapAfterSecure_ stays set and a later refresh tries again.
    if (!secure && refreshTapAfterSecure_ && eventCallbackDepth_ == 0 && keyboardIdleForTapReplacement() &&
        replaceIdleEventTap()) {
        refreshTapAfterSecure_ = false;
        recordHealthEvent(QStringLiteral("安全输入恢复后已无空档更新监听，保留当前切换与按键状态"));
    }
}

// A first tap, built for an interaction that is just opening, cancels nothing.
void LYEventHub::recover() {
    if (tap_.exists())
        cancelWindowSwitcher();
    client_.dismissAppBar();
    removeTap();
    client_.rebuildDirectShortcuts();
    recoveryPending_ = false;
    // The tap is rebuilt by ensureEventTap() right after this, which makes a replacement owed from
    // secure input needless.
    refreshTapAfterSecure_ = false;
    recordHealthEvent(QStringLiteral("已重建快捷键资源并清除休眠前的按键状态"));
}

// The first reason that applies wins, from the most basic to the most passing: a locked session
// without permission reports the session. Reaching the last line means that nothing stands in the
// way except the tap itself.
QString LYEventHub::statusText(bool secure) {
    if (client_.settingsLoadBlocked())
        return QStringLiteral("设置损坏，已停止监听并保护原文件");
    if (!client_.appSwitchingEnabled())
        return QStringLiteral("已关闭全局切换，可预览外观");
    if (!sessionActive_)
        return QStringLiteral("会话锁定或休眠，已暂停切换");
    if (!windowAccessGranted())
        return QStringLiteral("尚未授权辅助功能，全局切换未启用");
    if (secure)
        return QStringLiteral("安全输入：应用条暂停");
    if (client_.appBarPreviewShowing())
        return QStringLiteral("正在预览外观，全局切换暂停");
    if (eventTapReady())
        return QStringLiteral("全局切换已启用");
    return QStringLiteral("应用条监听未建立，正在重试；也可点击“修复快捷键”");
}
