// The activations LYFocusDimmer learns of ahead of the system: another
// application's window about to come forward (the uniform pre-fade), one of
// the program's windows or the program itself (its display's panels go
// along with the window); and what a moved program window does to them.

#include "base/LYActivationNotices.h"
#include "focus/FDOwnWindow.h"
#include "focus/FDTrace.h"
#include "focus/FDWindowRow.h"
#include "focus/LYFocusDimmer.h"
#include "platform/Platform.h"
#include "platform/Session.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "ui/QYOwnWindow.h"

#include <QApplication>
#include <QJsonArray>
#include <algorithm>
#include <limits>

namespace {

// How long another application's focus is not read after this program
// announced the activation of one of its own windows.
constexpr double kOwnActivationPending = 0.6;

} // namespace

// Looks for the window about to come forward in the renderer's latest native stack and hands it
// over for the uniform pre-fade. A window number decides alone when there is one; otherwise the
// first layer-0 row of the process is taken. With neither, nothing matches and only the
// bookkeeping at the end runs.
void LYFocusDimmer::prepareExternalActivation(const LYNotification &notification) {
    const QVariantMap &info = notification.userInfo;
    const std::optional<quint64> window = FDIdentifier(info.value("windowID"), 0xFFFFFFFFu);
    const std::optional<quint64> pid = FDIdentifier(info.value("pid"), std::numeric_limits<qint32>::max());
    std::optional<FDWindowRow> found;
    for (const FDWindowRow &row : renderer_->latestNativeStack())
        if (window ? row.id == *window : (pid && row.pid == qint32(*pid) && row.layer == 0)) {
            found = row;
            break;
        }
    std::optional<FDWindowRow> target = found;
    // A notification with number, process and rect describes the target itself and replaces the
    // row found. The bundle ID is taken from that row only if the process agrees: window 40 of pid
    // 7, listed under pid 9, gets an empty ID, which prefadeAllowed() refuses as soon as the
    // exclusion list has an entry.
    if (window && pid && info.contains("rect"))
        target = FDWindowRow{.id = quint32(*window),
                             .pid = qint32(*pid),
                             .layer = 0,
                             .rect = FDRect(info.value("rect")),
                             .alpha = 1,
                             .onScreen = true,
                             .bundleID = found && found->pid == qint32(*pid) ? found->bundleID : QString()};
    if (target && prefadeAllowed(target->bundleID))
        renderer_->prepareUniformTarget(*target);
    FDTrace(QStringLiteral("external-will-activate"), nullptr, {});
    // Another application is coming forward, so both deadlines of an own activation are dropped,
    // whether or not a target was found.
    ownActivationPendingUntil_ = 0;
    ownActivationValidationUntil_ = 0;
    ++generation_;
}

// A moved parent drags its panels along; one that left its display lets
// them go and is rendered anew.
void LYFocusDimmer::ownWindowGeometryChanged(const LYNotification &notification) {
    // The posted object is only compared with the registered windows until it is found there. The
    // renderer's own panels are left out, so that moving a panel is not taken for a moved parent.
    const QList<QWidget *> windows = QYRegisteredWindows();
    const auto moved = std::find(windows.begin(), windows.end(), notification.object);
    if (!started_ || moved == windows.end() ||
        renderer_->panelWindowIDs().contains(QYOwnWindowNumber(*moved)))
        return;
    if (renderer_->ownWindowGeometryChanged(*moved, FDDisplayFrameOf(screenSnapshot(), *moved))) {
        ++generation_;
        tick();
    }
}

// Prepares the panels for one of the program's windows coming forward. suspendForMissionControl()
// stands last in the condition because it changes state and can hide the panels; the plain checks
// must pass first.
void LYFocusDimmer::prepareOwnActivation(const LYNotification &notification) {
    const QJsonArray excluded = store_.configuration().value("excludedApplications").toArray();
    const std::optional<LYRunningApplication> own = LYPlatform().workspace().runningApplication(ownProcess());
    if (!started_ || !isEnabled() || !sessionAvailable_ || latches_.sleeping ||
        excluded.contains(own ? own->bundleIdentifier : QString()) || suspendForMissionControl())
        return;
    const QList<QWidget *> windows = QYRegisteredWindows();
    const auto posted = std::find(windows.begin(), windows.end(), notification.object);
    // The posted window is used if it is registered; otherwise one is chosen from the active
    // window, the main window and the page's host.
    QWidget *anchor =
        FDNativeGroupAnchor(posted != windows.end() ? *posted
                                                    : FDChooseOwnWindow(QApplication::activeWindow(),
                                                                        QYMainWindow(), page_.host()));
    if (!anchor || !anchor->isVisible() || QYWindowLevel(anchor) > LYFloatingWindowLevel ||
        anchor->isMinimized())
        return;
    // The hold begins before the display is looked up, so it also applies when no display is
    // found. At uptime 100.0 it lasts until 100.6.
    ++generation_;
    ownActivationPendingUntil_ = LYUptime() + kOwnActivationPending;
    const QList<quint64> spaces = spaceBridge_.spacesForWindow(QYOwnWindowNumber(anchor));
    const QList<FDScreenContext> screens = screenSnapshot();
    const std::optional<QRectF> display = FDDisplayFrameOf(screens, anchor);
    if (!display)
        return;
    QList<FDScreenContext> contexts;
    // A context without a space ID passes on its display alone. One with a space ID must be the
    // current space and hold the window; an unset isCurrent counts as not current.
    for (const FDScreenContext &screen : screens)
        if (screen.ns == *display &&
            (!screen.spaceID || (screen.isCurrent.value_or(false) && spaces.contains(*screen.spaceID))))
            contexts.append(screen);
    renderer_->prepareOwnActivation(anchor, contexts);
}

// Reads the stored Mission Control flag instead of asking the window server, because the mouse
// tap's callback also comes through here. With a non-empty exclusion list an unknown bundle ID is
// refused, since it cannot be shown to be absent from the list.
bool LYFocusDimmer::prefadeAllowed(const QString &bundleID) const {
    const QJsonObject &configuration = store_.configuration();
    const QJsonArray excluded = configuration.value("excludedApplications").toArray();
    return started_ && isEnabled() && sessionAvailable_ && !latches_.sleeping && !missionControlShowing_ &&
           !LYPlatform().session().reduceMotion() && configuration.value("animation").toDouble() > 0 &&
           !configuration.value("multiFocus").toBool() &&
           (excluded.isEmpty() || (!bundleID.isEmpty() && !excluded.contains(bundleID)));
}
