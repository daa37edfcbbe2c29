/*
 * Funnels manual, display and launch requests into restore(), which checks its gates on the main
 * thread, sets the busy flag and hands the engine's work to the queue. The report returns to
 * finish() on the main thread, which clears the flag and replays a display restore deferred
 * meanwhile. Display triggers schedule two passes under one generation number, and a launch
 * schedules three under one token; a pass whose number or token is outdated does nothing. The two
 * pending flags carry a deferred display restore, and the fact that a wake asked for it, from one
 * schedule to the next.
 */
#include "app/QYRestoreOrchestrator.h"

#include "app/QYPermissionStatus.h"
#include "app/QYRestoreEngine.h"
#include "app/QYRunLog.h"
#include "app/QYShellAlerts.h"
#include "app/QYShellState.h"
#include "base/Dispatch.h"
#include "base/LYJsonFile.h"
#include "base/LYNumberText.h"
#include "base/QLNumber.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace {

// Decides how restore() turns a request down: an automatic one is logged, deferred or dropped
// without an alert, since the user did not ask for it.
bool isAutomatic(const QString &reason) {
    return reason == QLatin1String("display") || reason == QLatin1String("wake") ||
           reason == QLatin1String("app");
}

// A missing or non-numeric counter reads as 0, so the summary line can be written from an
// incomplete report.
QString count(const QJsonObject &report, const char *key) {
    const QJsonValue value = report.value(QLatin1String(key));
    return LYFormatDouble(QLNumber(value) ? value.toDouble() : 0);
}

// Strings are logged as they are and objects as one line of compact JSON; other values go through
// their variant's text.
QString errorText(const QJsonValue &error) {
    if (error.isString())
        return error.toString();
    if (error.isObject())
        return QString::fromUtf8(QJsonDocument(error.toObject()).toJson(QJsonDocument::Compact));
    return error.toVariant().toString();
}

} // namespace

QYRestoreOrchestrator::QYRestoreOrchestrator(QYShellState &state, QYRestoreEngine &engine, QYRunLog &log,
                                             QYShellAlerts &alerts, LYSerialQueue &workQueue, Hooks hooks)
    : state_(state), engine_(engine), log_(log), alerts_(alerts), workQueue_(workQueue),
      hooks_(std::move(hooks)) {}

void QYRestoreOrchestrator::call(const std::function<void()> &fn) {
    if (fn)
        fn();
}

void QYRestoreOrchestrator::after(double seconds, std::function<void()> fn) {
    // The callback holds only a weak reference to alive_, which ends with this object, so a pass
    // that fires later finds it expired and never uses the captured this.
    LYMainAfter(seconds, [alive = std::weak_ptr<int>(alive_), fn = std::move(fn)] {
        if (!alive.expired())
            fn();
    });
}

bool QYRestoreOrchestrator::editorOpen() const {
    return QYShellState::ask(state_.editorOpen);
}

// A value that cannot be read as a flag counts as off.
bool QYRestoreOrchestrator::setting(const QString &key) const {
    return QLFlag(engine_.settings().value(key)).value_or(false);
}

double QYRestoreOrchestrator::restoreDelay() const {
    const QJsonValue value = engine_.settings().value(QLatin1String("restoreDelay"));
    const double delay = QLNumber(value) ? value.toDouble() : 0;
    // Clamps to 0.3 to 10 seconds: a missing setting becomes 0 and then 0.3, and 30 becomes 10.
    return std::max(std::min(delay, kMaximumDelay), kMinimumDelay);
}

void QYRestoreOrchestrator::restore(const std::optional<QJsonObject> &profile, qint32 pid,
                                    const QString &reason) {
    const bool automatic = isAutomatic(reason);
    if (automatic && QYLegacyProductRunning(LYPlatform().workspace())) {
        // Logs the notice once for a run of held-back automatic requests, not for each one.
        if (!legacyRestoreNotice_) {
            log_.log(QStringLiteral(
                "原栖影仍在运行，岚页暂停自动恢复。退出后，从下次显示变化、唤醒或应用启动起接管；"
                "手动恢复仍可使用。"));
            legacyRestoreNotice_ = true;
        }
        return;
    }
    // Reached by a manual request or once the legacy product is gone; the next time an automatic
    // restore is held back, the notice is logged again.
    legacyRestoreNotice_ = false;
    if (editorOpen()) {
        // An automatic request is kept as a pending display restore, even one for a single
        // application, and replayed by resumePendingDisplay().
        if (automatic)
            pendingDisplayRestore_ = true;
        else
            alerts_.message(QStringLiteral("请先完成编辑"),
                            QStringLiteral("保存或取消当前编辑后，再恢复窗口布局。"));
        return;
    }
    if (state_.busy) {
        if (automatic)
            log_.log(QStringLiteral("已有操作正在执行，本次自动恢复已跳过。 "));
        return;
    }
    if (!LYPlatform().accessibility().isProcessTrusted(false)) {
        if (!automatic)
            alerts_.ensurePermission();
        return;
    }
    // Without a given profile the layout saved for the current displays is used.
    const std::optional<QJsonObject> layout = profile ? profile : engine_.currentProfile();
    if (!layout) {
        if (!automatic)
            alerts_.message(QStringLiteral("当前显示配置还没有布局"),
                            QStringLiteral("请摆好窗口并先保存布局。"));
        return;
    }
    // A profile given by the caller may belong to another display arrangement, and its window
    // positions would not fit this one.
    if (layout->value(QLatin1String("fingerprint")).toString() != engine_.currentFingerprint()) {
        if (!automatic)
            alerts_.message(QStringLiteral("显示配置不匹配"),
                            QStringLiteral("当前连接的显示器或排列与此布局不一致。请先连接对应显示器，"
                                           "必要时点击“恢复屏幕排列…”。"));
        return;
    }
    // Set on the main thread before the work is queued, so a second request arriving meanwhile
    // stops at the busy check above.
    state_.busy = true;
    call(hooks_.freezeSettings);
    log_.log(QStringLiteral("正在恢复窗口…"));
    // The copy's values are shared with the store; nothing edits them while busy.
    workQueue_.async([this, alive = std::weak_ptr<int>(alive_), copy = *layout, pid, reason, automatic] {
        const QJsonObject report = engine_.restoreProfile(copy, pid, reason);
        // Shell state belongs to the main thread, so the report goes back there before finish()
        // clears the busy flag.
        LYMainAsync([this, alive, report, pid, reason, automatic] {
            if (!alive.expired())
                finish(report, pid, reason, automatic);
        });
    });
}

void QYRestoreOrchestrator::finish(const QJsonObject &report, qint32 pid, const QString &reason,
                                   bool automatic) {
    const QJsonValue restored = report.value(QLatin1String("restored"));
    // One restored window is enough for a launch: without its token the remaining passes for this
    // process do nothing.
    if (reason == QLatin1String("app") && QLNumber(restored) && restored.toDouble() > 0)
        launchTokens_.erase(pid);
    state_.busy = false;
    // An interrupted automatic run is tried again. The wake flag is set too because the
    // fingerprint has not changed, and an unforced pass would skip the restore.
    if (automatic && report.value(QLatin1String("interrupted")).toBool()) {
        pendingDisplayRestore_ = true;
        pendingWakeRestore_ = true;
    }
    // Must follow the clearing of busy and the flags set just above; it only schedules, so the new
    // passes start after their delay.
    resumePendingDisplay();
    log_.log(QStringLiteral("恢复：成功 %1，失败 %2，未匹配 %3，跳过 %4。")
                 .arg(count(report, "restored"), count(report, "failed"), count(report, "unmatched"),
                      count(report, "skipped")));
    for (const QJsonValue &error : report.value(QLatin1String("errors")).toArray())
        log_.log(errorText(error));
    call(hooks_.refresh);
}

void QYRestoreOrchestrator::screensChanged() {
    call(hooks_.cancelPanels);
    scheduleDisplayRestore(false);
}

void QYRestoreOrchestrator::woke() {
    scheduleDisplayRestore(true);
}

void QYRestoreOrchestrator::sessionInactive() {
    sessionAvailabilityChanged(false);
}

void QYRestoreOrchestrator::sessionAvailabilityChanged(bool available) {
    // The panels are told of each report, even one that repeats the current state; only the
    // scheduling below depends on a change.
    if (hooks_.setPanelsSessionAvailable)
        hooks_.setPanelsSessionAvailable(available);
    if (available == state_.sessionActive)
        return;
    state_.sessionActive = available;
    // Coming back schedules a display check, forced if a wake is still pending. Going away raises
    // the generation instead, which voids the passes already waiting.
    if (available)
        scheduleDisplayRestore(pendingWakeRestore_);
    else
        ++displayGeneration_;
}

void QYRestoreOrchestrator::scheduleDisplayRestore(bool wake) {
    if (wake)
        pendingWakeRestore_ = true;
    // A new schedule replaces the earlier one, so a burst of display changes leads to one pair of
    // passes, timed from the last change.
    const qint64 generation = ++displayGeneration_;
    double delay = restoreDelay();
    // A wake still pending from an earlier schedule lengthens the delay too. With a setting of 1
    // second the passes run at 1 and 7 seconds, after a wake at 2.5 and 8.5.
    if (pendingWakeRestore_)
        delay = std::max(delay, kWakeDelay);
    // Shared by both callbacks so that the second pass learns whether the first one requested a
    // restore.
    auto firstResult = std::make_shared<std::optional<QString>>();
    after(delay, [this, generation, firstResult] {
        *firstResult = runDisplayRestorePass(generation, pendingWakeRestore_);
    });
    after(delay + kSecondPassDelay,
          [this, generation, firstResult] { secondPass(generation, *firstResult); });
}

// With force the pass goes ahead even when the fingerprint is unchanged; the autoRestore setting
// and a saved layout are needed either way.
std::optional<QString> QYRestoreOrchestrator::runDisplayRestorePass(qint64 generation, bool force) {
    if (generation != displayGeneration_ || !state_.sessionActive)
        return std::nullopt;
    const QString fingerprint = engine_.currentFingerprint();
    if (fingerprint.isEmpty())
        return std::nullopt;
    const bool changed = fingerprint != lastFingerprint_;
    // Returns before lastFingerprint_ is updated, so a change seen now still counts as a change
    // when the deferred pass runs.
    if (state_.busy || editorOpen()) {
        if (force || changed)
            pendingDisplayRestore_ = true;
        if (force)
            pendingWakeRestore_ = true;
        return std::nullopt;
    }
    // Recorded even if no restore follows, so an unforced pass later treats these displays as
    // known.
    lastFingerprint_ = fingerprint;
    call(hooks_.refresh);
    if (!setting(QStringLiteral("autoRestore")) || (!force && !changed) || !engine_.currentProfile())
        return std::nullopt;
    log_.log(force ? QStringLiteral("自动重新核对窗口布局。")
                   : QStringLiteral("显示器配置变化，核对窗口布局。"));
    restore(std::nullopt, 0, QStringLiteral("display"));
    // Says that a restore was requested, not that it ran: restore() can still turn it down.
    return fingerprint;
}

void QYRestoreOrchestrator::secondPass(qint64 generation, const std::optional<QString> &firstResult) {
    if (generation != displayGeneration_ || !state_.sessionActive)
        return;
    if (state_.busy) {
        // If the first pass made a request and nothing else was deferred, the running work is
        // taken to answer the wake; otherwise another round is left pending.
        if (firstResult && !pendingDisplayRestore_)
            pendingWakeRestore_ = false;
        else
            pendingDisplayRestore_ = true;
        return;
    }
    if (editorOpen()) {
        pendingDisplayRestore_ = true;
        return;
    }
    // Forced after a successful first request, because that pass already recorded the fingerprint
    // and this one would see no change. The wake flag is dropped once a restore is requested or
    // nothing is left waiting.
    if (runDisplayRestorePass(generation, pendingWakeRestore_ || firstResult.has_value()))
        pendingWakeRestore_ = false;
    else if (!state_.busy && !editorOpen() && !pendingDisplayRestore_)
        pendingWakeRestore_ = false;
}

void QYRestoreOrchestrator::resumePendingDisplay() {
    if (!pendingDisplayRestore_)
        return;
    // Cleared first, since the passes scheduled here may need to set it again.
    pendingDisplayRestore_ = false;
    scheduleDisplayRestore(pendingWakeRestore_);
}

void QYRestoreOrchestrator::appLaunched(qint32 pid) {
    if (!setting(QStringLiteral("restoreOnLaunch")))
        return;
    Workspace &workspace = LYPlatform().workspace();
    const std::optional<LYRunningApplication> app = workspace.runningApplication(pid);
    // Skips processes that are already gone, this program itself and applications without a
    // regular activation policy.
    if (!app || pid == workspace.processIdentifier() || app->activationPolicy != LYActivationPolicy::Regular)
        return;
    const QString token = LYNewUUIDString();
    // Replaces the token of an earlier launch with the same process id, which voids the passes
    // still waiting for it.
    launchTokens_[pid] = token;
    for (const double delay : kLaunchPassDelays)
        after(delay,
              [this, pid, token, last = delay == kLaunchPassDelays[2]] { launchPass(pid, token, last); });
}

void QYRestoreOrchestrator::launchPass(qint32 pid, const QString &token, bool last) {
    const auto held = launchTokens_.find(pid);
    if (held == launchTokens_.end() || held->second != token)
        return;
    // Up to 9 seconds have gone by, so the session, the setting and the process are checked again.
    if (state_.sessionActive && setting(QStringLiteral("restoreOnLaunch")) &&
        LYPlatform().workspace().runningApplication(pid))
        restore(std::nullopt, pid, QStringLiteral("app"));
    // Once its passes are over a token can only grow the map: drop it, unless
    // a new launch of the same id replaced it meanwhile.
    const auto still = launchTokens_.find(pid);
    if (last && still != launchTokens_.end() && still->second == token)
        launchTokens_.erase(still);
}
