/*
 * Drives the two ways of saving windows into a layout, with dialogs and page changes on main and
 * capture and storing on the work queue. storeAll asks once, queues the store and ends in
 * storeAllFinished. storeActiveWindow asks, then startPick runs a countdown, readPickedWindow
 * queues the read, pickedWindowRead asks again and queues the store, and pickStored reports. The
 * busy flag stays set from the start of either operation to its end. captureGeneration_ makes the
 * timers of an ended pick do nothing, and finishWindowCapture puts the page back however the pick
 * ends.
 */
#include "layouts/QYWindowStoring.h"

#include "base/Dispatch.h"
#include "base/QYIsolatedName.h"
#include "layouts/QYCaptureService.h"
#include "layouts/QYEngine.h"
#include "layouts/QYSavedLayoutsPage.h"
#include "platform/Alerts.h"
#include "platform/Platform.h"

#include <QJsonArray>
#include <QPushButton>

namespace {

const QString kPickTitle = QStringLiteral("保存活动窗口到此布局…");
const QString kCancelPickTitle = QStringLiteral("取消选取");

// Rounds to a whole number for display, so -12.6 shows as -13 and a missing key as 0. The stored
// record keeps its fractions.
QString number(const QJsonObject &object, const QString &key) {
    return QString::number(object.value(key).toDouble(), 'f', 0);
}

QString descriptionOr(const LYError &error, const QString &fallback) {
    return error.description.isEmpty() ? fallback : error.description;
}

} // namespace

QYWindowStoring::QYWindowStoring(QYEngine &engine, QYCaptureService &capture, LYSerialQueue &workQueue,
                                 QYSavedLayoutsPage &page, Hooks hooks)
    : engine_(engine), capture_(capture), workQueue_(workQueue), page_(page), hooks_(std::move(hooks)) {}

QYWindowStoring::~QYWindowStoring() {
    *alive_ = false;
}

// Hooks may be unset. A missing busy hook reads as not busy, whereas the permission, session and
// confirm hooks count as a refusal when missing.
bool QYWindowStoring::busy() const {
    return hooks_.busy && hooks_.busy();
}

void QYWindowStoring::setBusy(bool busy) {
    if (hooks_.setBusy)
        hooks_.setBusy(busy);
}

void QYWindowStoring::log(const QString &text) {
    if (hooks_.log)
        hooks_.log(text);
}

void QYWindowStoring::message(const QString &title, const QString &detail) {
    if (hooks_.message)
        hooks_.message(title, detail);
}

// work runs on the queue and returns the step that follows on main. Page, hooks and dialogs belong
// in that returned step. It is dropped when this object has gone by then, which the weak pointer
// shows without keeping anything alive.
void QYWindowStoring::onQueue(std::function<std::function<void()>()> work) {
    std::weak_ptr<bool> alive = alive_;
    workQueue_.async([work = std::move(work), alive] {
        std::function<void()> done = work();
        LYMainAsync([done = std::move(done), alive] {
            if (alive.lock())
                done();
        });
    });
}

void QYWindowStoring::storeAll() {
    if (hooks_.cancelSwitchingOverlays)
        hooks_.cancelSwitchingOverlays();
    if (hooks_.editorVisible && hooks_.editorVisible()) {
        message(QStringLiteral("请先完成编辑"), QStringLiteral("保存或取消当前编辑后，再保存窗口布局。"));
        return;
    }
    // Busy is tested first, so permission is not asked for while another operation runs.
    if (busy() || !(hooks_.ensurePermission && hooks_.ensurePermission()))
        return;

    // Decides between updating and creating, for the wording here and for the selection after the
    // store.
    const std::optional<QJsonObject> own = capture_.currentProfile();
    LYAlert alert;
    if (own) {
        QString name = own->value(QStringLiteral("name")).toString();
        if (name.isEmpty())
            name = QStringLiteral("当前");
        alert.message = QStringLiteral("更新“%1”布局？").arg(name);
        alert.detail =
            QStringLiteral("将重新读取当前显示配置中的应用窗口，替换此布局现有的 %1 "
                           "条应用规则。每个应用取最前面的普通窗口，位置和大小适用于该应用的所有普通窗口。")
                .arg(own->value(QStringLiteral("windows")).toArray().size());
        alert.buttons = {QStringLiteral("更新布局"), QStringLiteral("取消")};
    } else {
        alert.message = QStringLiteral("保存当前窗口为新布局？");
        alert.detail = QStringLiteral("将读取当前显示配置中每个应用最前面的普通窗口，创建一个新布局。"
                                      "位置和大小适用于该应用的所有普通窗口；保存后可重命名。");
        alert.buttons = {QStringLiteral("保存新布局"), QStringLiteral("取消")};
    }
    if (hooks_.activateApplication)
        hooks_.activateApplication();
    // 0 is the index of the first button, the one that saves. Any other answer leaves before the
    // busy flag is set, so there is nothing to undo.
    if (LYPlatform().alerts().runModal(alert) != 0)
        return;

    setBusy(true);
    if (hooks_.freezeSettings)
        hooks_.freezeSettings();
    log(QStringLiteral("正在读取窗口位置…"));
    // Noted before the store runs, because afterwards the display configuration has a profile in
    // both cases.
    const bool creating = !own;
    onQueue([this, creating] {
        LYError error;
        const int stored = capture_.storeAllWindows(&error);
        // The error is copied into the returned step, since the local one ends with this function.
        return [this, stored, error, creating] { storeAllFinished(stored, error, creating); };
    });
}

void QYWindowStoring::storeAllFinished(int stored, const LYError &error, bool created) {
    // Cleared on success and failure alike; left set, it would make later calls of storeAll and
    // storeActiveWindow return at their busy tests.
    setBusy(false);
    if (hooks_.resumePendingDisplay)
        hooks_.resumePendingDisplay();
    if (stored < 0) {
        const QString description = descriptionOr(error, QStringLiteral("操作失败"));
        message(QStringLiteral("保存失败"), description);
        log(description);
    } else {
        log(QStringLiteral("已保存 %1 个应用的统一布局，适用于各应用所有普通窗口。").arg(stored));
    }
    page_.refresh();
    // The refresh keeps the layout selected before; a layout just made is
    // the one whose rules the success line speaks of.
    if (created && stored >= 0)
        if (const std::optional<QJsonObject> own = capture_.currentProfile())
            page_.selectProfile(own->value(QStringLiteral("id")).toString());
}

void QYWindowStoring::storeActiveWindow() {
    if (hooks_.cancelSwitchingOverlays)
        hooks_.cancelSwitchingOverlays();
    // This test must come before the busy test: a running pick holds the busy flag itself, so in
    // the other order a second click could not cancel it.
    if (pickingWindow_) {
        finishWindowCapture();
        log(QStringLiteral("已取消活动窗口选取，未修改布局。"));
        return;
    }
    if (busy())
        return;
    if (hooks_.editorVisible && hooks_.editorVisible()) {
        message(QStringLiteral("请先完成编辑"), QStringLiteral("保存或取消当前编辑后，再添加活动窗口。"));
        return;
    }
    const std::optional<QJsonObject> profile = page_.selectedProfile();
    if (!profile) {
        message(QStringLiteral("请先选择已有布局"), QStringLiteral("在左侧选择要保存到的布局。"));
        return;
    }
    // Checked here so that the user does not go through the countdown for nothing. QYWindowStore
    // checks again when storing, because displays can change in between.
    if (profile->value(QStringLiteral("fingerprint")).toString() !=
        QYEngine::fingerprintForDisplays(capture_.currentDisplays())) {
        message(QStringLiteral("显示配置不匹配"),
                QStringLiteral("所选布局与当前显示器配置不同。请连接对应显示器，或选择当前配置的布局。"));
        return;
    }
    if (!(hooks_.ensurePermission && hooks_.ensurePermission()))
        return;

    // Only the id and name travel with the pick. The profile itself is looked up again by id
    // later, as it may have changed or gone by then.
    const QString targetID = profile->value(QStringLiteral("id")).toString();
    const QString targetName = profile->value(QStringLiteral("name")).toString();
    const LYAlert alert{QStringLiteral("选取要保存的活动窗口"),
                        QStringLiteral("目标布局：%1\n点击“开始选取”后，请在 5 "
                                       "秒内切换并点击要保存的窗口。随后会显示窗口信息供你确认。\n"
                                       "同一应用的已有规则会覆盖，没有则新增；其他记录保留。")
                            .arg(targetName),
                        {QStringLiteral("开始选取"), QStringLiteral("取消")}};
    if (LYPlatform().alerts().runModal(alert) != 0)
        return;
    startPick(targetID, targetName);
}

void QYWindowStoring::startPick(const QString &targetID, const QString &targetName) {
    setBusy(true);
    pickingWindow_ = true;
    page_.setProfileListEnabled(false);
    if (hooks_.freezeSettings)
        hooks_.freezeSettings();
    // The steps scheduled below carry this number and compare it with the member when they run.
    const qint64 generation = ++captureGeneration_;
    page_.saveActiveButton()->setText(kCancelPickTitle);
    page_.updateRecordSelection();

    // Every step is scheduled now, each for its own second; a cancelled or
    // finished pick has a newer generation, so its steps do nothing.
    std::weak_ptr<bool> alive = alive_;
    // For a countdown of 5 the steps run at 0, 1, 2, 3 and 4 seconds and announce 5, 4, 3, 2 and
    // 1; the read follows at 5.
    for (int second = 0; second < kCountdownSeconds; ++second)
        LYMainAfter(second, [this, alive, generation, second] {
            // alive has to be tested first, since the other two conditions read members of this
            // object.
            if (!alive.lock() || captureGeneration_ != generation || !pickingWindow_)
                return;
            log(QStringLiteral("请切换到目标窗口：%1 秒后读取，点击“取消选取”可取消。")
                    .arg(kCountdownSeconds - second));
        });
    LYMainAfter(kCountdownSeconds, [this, alive, generation, targetID, targetName] {
        if (alive.lock())
            readPickedWindow(generation, targetID, targetName);
    });
}

void QYWindowStoring::readPickedWindow(qint64 generation, const QString &targetID,
                                       const QString &targetName) {
    // The timer fires even after a cancel, or when a newer pick has begun, so the pick must still
    // be the one that scheduled it.
    if (captureGeneration_ != generation || !pickingWindow_)
        return;
    // From here the pick can no longer be cancelled by a click: the button is disabled, and
    // storeActiveWindow would stop at its busy test. The busy flag stays set until
    // finishWindowCapture.
    pickingWindow_ = false;
    page_.saveActiveButton()->setEnabled(false);
    log(QStringLiteral("正在读取目标活动窗口…"));
    if (!(hooks_.sessionActive && hooks_.sessionActive())) {
        finishWindowCapture();
        log(QStringLiteral("当前会话不可用，已取消保存活动窗口。"));
        return;
    }
    onQueue([this, targetID, targetName] {
        LYError error;
        const std::optional<QJsonObject> window = capture_.focusedWindow(&error);
        return [this, window, error, targetID, targetName] {
            pickedWindowRead(window, error, targetID, targetName);
        };
    });
}

void QYWindowStoring::pickedWindowRead(const std::optional<QJsonObject> &window, const LYError &error,
                                       const QString &targetID, const QString &targetName) {
    if (!window) {
        const QString description = descriptionOr(error, QStringLiteral("无法读取窗口"));
        // The page is restored before the message appears, so it is usable again whatever the
        // message does.
        finishWindowCapture();
        log(QStringLiteral("未保存活动窗口：%1").arg(description));
        message(QStringLiteral("未保存活动窗口"), description);
        return;
    }
    // Looked up afresh, because the profiles may have changed during the countdown and the read.
    std::optional<QJsonObject> target;
    for (const QJsonValue &profile : engine_.profiles())
        if (profile.toObject().value(QStringLiteral("id")).toString() == targetID)
            target = profile.toObject();
    if (!target) {
        finishWindowCapture();
        message(QStringLiteral("目标布局不存在"), QStringLiteral("请重新选择布局后再试。"));
        return;
    }
    const QJsonValue bundleID = window->value(QStringLiteral("bundleID"));
    // Chooses only the wording of the question. QYWindowStore finds out for itself whether a rule
    // exists, and its result decides what the log says.
    bool replace = false;
    for (const QJsonValue &rule : target->value(QStringLiteral("windows")).toArray())
        replace = replace || rule.toObject().value(QStringLiteral("bundleID")) == bundleID;

    QString title = QYIsolatedName(window->value(QStringLiteral("title")).toString());
    if (title.isEmpty())
        title = QStringLiteral("无标题");
    const QString appName = QYIsolatedName(window->value(QStringLiteral("appName")).toString());
    // All texts go into a single arg call, which fills the places in one pass, so a %1 inside an
    // application name or window title stays as it is. Chained calls would replace it.
    const QString question =
        QStringLiteral("%1“%2”的窗口状态到“%3”？")
            .arg(replace ? QStringLiteral("覆盖") : QStringLiteral("新增"), appName, targetName);
    const QString detail =
        QStringLiteral(
            "窗口：%1\n位置：%2, %3；大小：%4 × %5\n%6。该应用所有普通窗口将共用此规则。保存不会移动窗口。")
            .arg(title, number(*window, QStringLiteral("x")), number(*window, QStringLiteral("y")),
                 number(*window, QStringLiteral("width")), number(*window, QStringLiteral("height")),
                 replace ? QStringLiteral("将覆盖此应用的已有位置和大小，保留备注")
                         : QStringLiteral("将在所选布局中新增一条应用规则"));
    // Busy is still set while the question is open, so no other save can start meanwhile.
    if (!(hooks_.confirm && hooks_.confirm(question, detail))) {
        finishWindowCapture();
        log(QStringLiteral("已取消保存活动窗口，未修改布局。"));
        return;
    }
    // The queued work needs its own copy, because window refers to data of the step now ending.
    const QJsonObject picked = *window;
    onQueue([this, picked, targetID, targetName] {
        LYError error;
        const int result = capture_.storeWindow(picked, targetID, &error);
        return [this, result, error, picked, targetID, targetName] {
            pickStored(result, error, picked, targetID, targetName);
        };
    });
}

void QYWindowStoring::pickStored(int result, const LYError &error, const QJsonObject &window,
                                 const QString &targetID, const QString &targetName) {
    setBusy(false);
    // Selected before finishWindowCapture, whose refresh keeps the selected layout, so the page
    // ends on the target. This happens after a failed store too.
    page_.selectProfile(targetID);
    finishWindowCapture();
    if (result < 0) {
        message(QStringLiteral("保存活动窗口失败"), descriptionOr(error, QStringLiteral("操作失败")));
        return;
    }
    // 1 means a rule was added and 0 that an existing one was replaced.
    log(QStringLiteral("已%1 %2 的活动窗口到“%3”；其他应用与布局保留。")
            .arg(result == 1 ? QStringLiteral("新增") : QStringLiteral("更新"),
                 QYIsolatedName(window.value(QStringLiteral("appName")).toString()), targetName));
}

// The shared end of a pick, whether cancelled, failed or stored. It must run once for each started
// pick, or the button keeps its cancel title, the profile list stays disabled and the busy flag
// stays set.
void QYWindowStoring::finishWindowCapture() {
    // Makes the countdown steps still waiting stale, as they cannot be unscheduled here.
    ++captureGeneration_;
    pickingWindow_ = false;
    setBusy(false);
    page_.saveActiveButton()->setText(kPickTitle);
    page_.setProfileListEnabled(true);
    page_.refresh();
    // Comes last, when the busy flag is down and the page is refreshed.
    if (hooks_.resumePendingDisplay)
        hooks_.resumePendingDisplay();
}
