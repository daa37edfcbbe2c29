/*
 * Moves live windows to the frames a layout's rules give them and tallies the outcome. Permission
 * and session are checked first, then engine_ lists the windows and matches them all, and one
 * geometry is written per matched window. The plan and the window list run in parallel by index,
 * so neither may be reordered or filtered in between.
 */
#include "layouts/QYProfileRestorer.h"

#include "base/Dispatch.h"
#include "base/QYIsolatedName.h"
#include "layouts/QYEngine.h"
#include "layouts/QYGeometryWriter.h"
#include "layouts/QYWindowCapture.h"
#include "platform/Platform.h"
#include "platform/Session.h"

#include <QJsonArray>

namespace {

const QString permissionText = QStringLiteral("辅助功能尚未授权，未移动任何窗口。");
const QString sessionText = QStringLiteral("会话锁定或暂不可用，未读取或移动窗口。");
const QString interruptionText =
    QStringLiteral("恢复过程中会话锁定或不可用，已停止剩余窗口操作。解锁后按现有自动恢复设置补检。");

// The three-argument arg fills all places in one pass, so a "%1" inside a window title stays as it
// is.
QString failureEntry(const LiveWindowRecord &window, const QString &failure) {
    return QStringLiteral("%1 · %2：%3")
        .arg(QYIsolatedName(window.appName), QYIsolatedName(window.title),
             failure.isEmpty() ? QStringLiteral("恢复失败") : failure);
}

} // namespace

bool QYProfileRestorer::sessionAvailable() {
    bool usable = false;
    // A hop that main no longer serves (shutdown) leaves the session unusable.
    LYMainSync([&] {
        Session &session = LYPlatform().session();
        usable = LYSessionUsable(session.currentDictionary(), session.effectiveUserID());
    });
    return usable;
}

RestoreReport QYProfileRestorer::restore(const QJsonObject &profile, qint32 pid, const QString &reason) {
    RestoreReport report;
    report.reason = reason;
    if (!QYWindowCapture::windowAccessGranted()) {
        report.errors << permissionText;
        return report;
    }
    if (!sessionAvailable()) {
        report.interrupted = true;
        report.errors << sessionText;
        return report;
    }

    // A missing or non-array "windows" becomes an empty array; every window then counts as
    // unmatched.
    const QJsonArray rules = profile.value("windows").toArray();
    const QList<LiveWindowRecord> windows = engine_.liveWindowsForPID(pid);
    report.skipped = engine_.lastCaptureSkipped();
    const QJsonArray plan = engine_.ruleMatcher(rules).plan(windows);

    for (qsizetype index = 0; index < windows.size(); ++index) {
        if (!sessionAvailable()) {
            report.errors << interruptionText;
            // The current window counts too: with 5 windows, a stop at index 2 adds 3 to those the
            // capture skipped.
            report.skipped += int(windows.size() - index);
            report.interrupted = true;
            return report;
        }
        // Permission withdrawn mid-way stops the rest too: every further write
        // would only fail. It is reported as what it is, and unlike a lost
        // session it is not tried again on its own.
        if (!QYWindowCapture::windowAccessGranted()) {
            report.errors << permissionText;
            report.skipped += int(windows.size() - index);
            return report;
        }
        const LiveWindowRecord &window = windows.at(index);
        // The matcher gives null when no rule scores high enough or when the best two tie.
        if (!plan.at(index).isObject()) {
            ++report.unmatched;
            continue;
        }
        QString failure;
        if (QYSetGeometry(window, plan.at(index).toObject(), &failure)) {
            ++report.restored;
        } else {
            ++report.failed;
            report.errors << failureEntry(window, failure);
        }
    }
    // Also reached when single windows failed; those show only in failed and errors.
    report.interrupted = false;
    return report;
}
