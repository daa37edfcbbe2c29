/*
 * Carries out a request for an application in one of three ways: it opens it, hides it, or drops
 * the request. activateEntry() resolves the bundle path and opens at once unless the chosen
 * application is already frontmost and may be hidden. In that case
 * confirmVisibleWindowForApplication() collects window rows on main, compares them with
 * Accessibility's windows on a serial queue, and brings the answer back to main for decide(). The
 * generation counter ties the steps together: an answer from the queue counts only while the
 * counter still has the value it had when the check began.
 */
#include "appswitcher/LYApplicationActivation.h"

#include "base/Dispatch.h"
#include "base/LYActivationNotices.h"
#include "base/LYNotificationCenter.h"
#include "base/QLNumber.h"
#include "base/QYIsolatedName.h"
#include "platform/Accessibility.h"
#include "platform/Bundles.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <cmath>

namespace {

// The budget covers the whole check and the messaging timeout one request. The deadline is tested
// before a read, not during it, so a read begun at 0.14 s may still run for its own 0.04 s.
constexpr double LYWindowCheckBudget = 0.15;
constexpr double LYWindowMessagingTimeout = 0.04;
constexpr int LYMaximumCheckedWindows = 64;
constexpr double LYFrameTolerance = 3;

const QString LYActivationQueueLabel = QStringLiteral("local.lanye.activation-window");

std::optional<double> number(const QVariant &value) {
    return QLNumber(value) ? std::optional(value.toDouble()) : std::nullopt;
}

// The row's bounds when they form a rectangle with a finite origin and a
// finite size above 1 x 1.
std::optional<QRectF> rowBounds(const QVariantMap &row) {
    const QVariantMap bounds = row.value(LYWindowBoundsKey).toMap();
    const auto x = number(bounds.value(LYWindowBoundsXKey));
    const auto y = number(bounds.value(LYWindowBoundsYKey));
    const auto width = number(bounds.value(LYWindowBoundsWidthKey));
    const auto height = number(bounds.value(LYWindowBoundsHeightKey));
    // Both sides must exceed 1, so a 200 x 1 strip is refused as well as a 1 x 1 window.
    if (!x || !y || !width || !height || *width <= 1 || *height <= 1)
        return std::nullopt;
    return QRectF(*x, *y, *width, *height);
}

// A value that number() refuses fails the row; none is replaced by a default.
bool isVisibleRowOf(qint32 pid, const QVariantMap &row) {
    const auto owner = number(row.value(LYWindowOwnerPIDKey));
    const auto layer = number(row.value(LYWindowLayerKey));
    const auto alpha = number(row.value(LYWindowAlphaKey));
    const QVariant onscreen = row.value(LYWindowIsOnscreenKey);
    return owner && *owner == pid && layer && *layer == 0 && QLTrue(onscreen) && alpha && *alpha > 0 &&
           rowBounds(row);
}

bool within(double a, double b) {
    return std::abs(a - b) <= LYFrameTolerance;
}

// Reads the process's windows through Accessibility within the budget: YES
// for a minimized window or one that matches a visible row; failures, the
// deadline and more than 64 windows answer NO. Runs on the queue.
bool hasAccessibleVisibleWindow(qint32 pid, const QVariantList &rows) {
    Accessibility &ax = LYPlatform().accessibility();
    const double deadline = LYUptime() + LYWindowCheckBudget;
    const auto beforeDeadline = [deadline] { return LYUptime() <= deadline; };
    // Past the deadline no further message is sent. The caller gets an error with an empty value,
    // which the tests below treat like any failed read.
    const auto read = [&](const LYAXElement &element, const QString &attribute) {
        return beforeDeadline() ? ax.copyAttributeValue(element, attribute)
                                : LYAXValueResult{LYAXErrorCannotComplete, {}};
    };

    const LYAXElement application = ax.applicationElement(pid);
    ax.setMessagingTimeout(application, LYWindowMessagingTimeout);
    const LYAXValueResult windows = read(application, QStringLiteral("AXWindows"));
    // Without a window list the answer is false, which makes decide() open the application rather
    // than hide it.
    if (windows.error != LYAXErrorSuccess || windows.value.typeId() != QMetaType::QVariantList)
        return false;
    int visited = 0;
    for (const QVariant &value : windows.value.toList()) {
        // The first 64 windows are examined, and a match among them has already returned true;
        // reaching the 65th ends the check with false.
        if (++visited > LYMaximumCheckedWindows || !beforeDeadline())
            return false;
        if (!value.canConvert<LYAXElement>() || value.typeId() != qMetaTypeId<LYAXElement>())
            continue;
        const LYAXElement window = value.value<LYAXElement>();
        ax.setMessagingTimeout(window, LYWindowMessagingTimeout);
        const LYAXValueResult minimized = read(window, QStringLiteral("AXMinimized"));
        // A window whose minimized state can't be read is skipped, not taken for an open one.
        if (minimized.error != LYAXErrorSuccess ||
            (minimized.value.typeId() != QMetaType::Bool && !QLNumber(minimized.value)))
            continue;
        // A minimized window is absent from the on-screen rows and could never match one by frame,
        // so it has to count here.
        if (minimized.value.toBool())
            return true;
        const LYAXValueResult position = read(window, QStringLiteral("AXPosition"));
        const LYAXValueResult size = read(window, QStringLiteral("AXSize"));
        // The types stand in for the error codes: a read cut off by the deadline has an empty
        // value and fails here.
        if (position.value.typeId() != QMetaType::QPointF || size.value.typeId() != QMetaType::QSizeF)
            continue;
        const QRectF frame(position.value.toPointF(), size.value.toSizeF());
        for (const QVariant &row : rows) {
            const QVariantMap map = row.toMap();
            // Besides choosing the process's visible rows, this test guarantees that rowBounds()
            // has a value to dereference below.
            if (!LYHasVisibleApplicationWindow(pid, {row}))
                continue;
            const QRectF bounds = *rowBounds(map);
            // All four values must agree. A window at (100, 50) sized 800 x 600 matches a row at
            // (102, 50) sized 800 x 597, but not one whose x is 104.
            if (within(bounds.x(), frame.x()) && within(bounds.y(), frame.y()) &&
                within(bounds.width(), frame.width()) && within(bounds.height(), frame.height()))
                return true;
        }
    }
    return false;
}

// Gives an own window the shape of a window-server row, so that one test serves both sources.
// On-screen is set to true regardless, which lets a minimized window pass; alpha and size are
// still tested.
QVariantMap ownWindowRow(qint32 pid, const LYOwnWindow &window) {
    return {{LYWindowOwnerPIDKey, pid},
            {LYWindowLayerKey, window.level},
            {LYWindowIsOnscreenKey, true},
            {LYWindowAlphaKey, window.alpha},
            {LYWindowBoundsKey, QVariantMap{{LYWindowBoundsXKey, window.frame.x()},
                                            {LYWindowBoundsYKey, window.frame.y()},
                                            {LYWindowBoundsWidthKey, window.frame.width()},
                                            {LYWindowBoundsHeightKey, window.frame.height()}}}};
}

} // namespace

bool LYHasVisibleApplicationWindow(qint32 pid, const QVariantList &rows) {
    if (pid <= 0)
        return false;
    for (const QVariant &row : rows)
        if (isVisibleRowOf(pid, row.toMap()))
            return true;
    return false;
}

LYApplicationActivation::LYApplicationActivation() = default;

LYApplicationActivation::~LYApplicationActivation() = default;

void LYApplicationActivation::activateEntry(const QJsonObject &entry, bool directShortcut) {
    // A question that isn't set answers false, so without previewShown the request goes ahead.
    if (ask(previewShown))
        return;
    // Called before the path is looked up, hence also for an entry that turns out not to be found.
    if (onWillActivateApplication)
        onWillActivateApplication();
    const QString path = applicationPath(entry);
    if (path.isEmpty()) {
        if (alert)
            alert(QStringLiteral("找不到“%1”，请重新添加该应用。")
                      .arg(QYIsolatedName(entry.value("name").toString())));
        return;
    }
    // Makes an earlier check still on the queue stale. The value is taken after
    // onWillActivateApplication, so a callback that advances the generation doesn't invalidate
    // this request. A request without a path has returned above and leaves a pending check alone.
    const quint64 generation = ++activationGeneration_;
    const auto frontmost = frontmostApplication();
    // Hiding is considered only for the frontmost application itself; everything else opens
    // without a window check.
    if (!ask(hideFrontmost) || !frontmost ||
        frontmost->bundleIdentifier != entry.value("bundleID").toString()) {
        openApplicationAtURL(path, entry);
        return;
    }
    const qint32 frontmostPID = frontmost->pid;
    confirmVisibleWindowForApplication(*frontmost, [self = QPointer(this), entry, path, frontmostPID,
                                                    directShortcut, generation](bool showsWindow) {
        if (self && self->activationGeneration_ == generation)
            self->decide(entry, path, frontmostPID, directShortcut, showsWindow);
    });
}

void LYApplicationActivation::decide(const QJsonObject &entry, const QString &path, qint32 frontmostPID,
                                     bool directShortcut, bool showsWindow) {
    // Time may have passed on the queue, so the state is asked for here and not carried over. An
    // unset sessionActive answers false and ends the request.
    if (ask(previewShown) || !ask(sessionActive) || (!directShortcut && ask(secureInputActive)))
        return;
    const auto frontmost = frontmostApplication();
    if (!frontmost || frontmost->pid != frontmostPID)
        return; // the user switched meanwhile
    // The hide setting is asked for again: if it was turned off during the check, the application
    // is opened instead.
    if (showsWindow && ask(hideFrontmost))
        LYPlatform().workspace().hide(frontmostPID);
    else
        openApplicationAtURL(path, entry);
}

// The registered location wins over the stored path. The stored one is used only if the bundle
// there still has the entry's identifier, so a path now occupied by another application gives an
// empty result, which activateEntry() reports.
QString LYApplicationActivation::applicationPath(const QJsonObject &entry) {
    Workspace &workspace = LYPlatform().workspace();
    const QString bundleID = entry.value("bundleID").toString();
    const QString registered = workspace.urlForApplication(bundleID);
    if (!registered.isEmpty())
        return registered;
    const QString stored = entry.value("path").toString();
    if (!stored.isEmpty() && !bundleID.isEmpty() &&
        LYPlatform().bundles().bundleIdentifier(stored) == bundleID)
        return stored;
    return {};
}

std::optional<LYRunningApplication> LYApplicationActivation::frontmostApplication() {
    return LYPlatform().workspace().frontmostApplication();
}

QVariantList LYApplicationActivation::visibleWindowRowsForApplication(const LYRunningApplication &app) {
    // Another process: every process's on-screen windows; the row test picks
    // the process.
    if (app.pid != LYPlatform().workspace().processIdentifier())
        return LYPlatform().windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true);
    // The program itself is judged by what its windows are rather than where
    // they are: a minimized document window still counts, a panel never does.
    QVariantList rows;
    for (const LYOwnWindow &window : LYPlatform().ownWindows().windows())
        if (!window.panel && window.level == 0 && window.titleBar)
            rows << ownWindowRow(app.pid, window);
    return rows;
}

void LYApplicationActivation::confirmVisibleWindowForApplication(const LYRunningApplication &app,
                                                                 std::function<void(bool)> completion) {
    // Collected on main before anything is queued; the queue receives a copy and does only the
    // Accessibility reads.
    const QVariantList rows = visibleWindowRowsForApplication(app);
    const qint32 pid = app.pid;
    // For the program itself the rows are enough, and completion runs before this method returns,
    // without passing through the queue.
    if (pid == LYPlatform().workspace().processIdentifier()) {
        completion(LYHasVisibleApplicationWindow(pid, rows));
        return;
    }
    if (!activationQueue_)
        activationQueue_ = std::make_unique<LYSerialQueue>(LYActivationQueueLabel);
    const quint64 generation = activationGeneration_;
    // The queue is serial, so checks run one after another. A stale one still runs, but its answer
    // is dropped on main. The block only hands self on; it is dereferenced on main alone.
    activationQueue_->async(
        [self = QPointer(this), pid, rows, generation, completion = std::move(completion)] {
            const bool showsWindow = hasAccessibleVisibleWindow(pid, rows);
            LYMainAsync([self, generation, completion, showsWindow] {
                if (self && self->activationGeneration_ == generation)
                    completion(showsWindow);
            });
        });
}

void LYApplicationActivation::openApplicationAtURL(const QString &path, const QJsonObject &entry) {
    Workspace &workspace = LYPlatform().workspace();
    const QString bundleID = entry.value("bundleID").toString();
    // Announces the activation before the open request goes out, for the first matching process
    // that has finished launching. An application that isn't running yet gets no notice.
    for (const LYRunningApplication &app : workspace.runningApplications()) {
        if (app.bundleIdentifier == bundleID && app.finishedLaunching) {
            LYNotificationCenter::defaultCenter().post(LYExternalWindowWillActivateNotification, nullptr,
                                                       {{"pid", app.pid}});
            break;
        }
    }
    const QString name = QYIsolatedName(entry.value("name").toString());
    // Success is a null string; an empty but non-null one still raises the alert.
    workspace.openApplication(path, [self = QPointer(this), name](const QString &error) {
        if (error.isNull())
            return;
        LYMainAsync([self, name, error] {
            if (self && self->alert)
                self->alert(QStringLiteral("无法打开“%1”：%2").arg(name, error));
        });
    });
}
