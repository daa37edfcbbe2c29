/*
 * Finds the application icon of the Dock under a pointer location and turns it into a target with
 * the application's identity, process and icon frame. LYDProbePoint drives the work: the window
 * list must first show that the point may be queried, and only then are Accessibility requests
 * sent. A direct hit test is tried first and a walk through the Dock's lists second; both pass
 * their candidate through LYDReadIconValues, so the same conditions hold on either path. The
 * icon's URL is then reduced to a bundle path and matched with the running applications or,
 * failing that, read from disk. An absolute deadline is handed down through the Accessibility
 * steps, so a slow reply shortens what follows.
 */
#include "dockpreview/LYDockProbe.h"

#include "base/Dispatch.h"
#include "base/LYAppBundlePath.h"
#include "base/QLNumber.h"
#include "catalog/LYWindowRows.h"
#include "platform/Accessibility.h"
#include "platform/Bundles.h"
#include "platform/Displays.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype kMaxDisplays = 32;
// Caps a single request at half of kHitBudget, so one unresponsive element cannot use up the whole
// direct hit test.
constexpr double kElementTimeout = 0.02;
constexpr double kShortestTimeout = 0.001;
constexpr double kHitBudget = 0.04;
constexpr double kWalkBudget = 0.08;
constexpr int kMaxWalkedElements = 128;

bool finite(const QPointF &point) {
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

bool passed(double deadline) {
    return LYWallTime() >= deadline;
}

// The time left before the deadline, within 0.001..0.02 s.
void limitTimeout(Accessibility &ax, const LYAXElement &element, double deadline) {
    // With 0.5 s left the request gets 0.02 s, with 0.013 s left it gets 0.013 s. Once the
    // deadline has passed it gets 0.001 s, not zero or a negative value.
    ax.setMessagingTimeout(element, std::clamp(deadline - LYWallTime(), kShortestTimeout, kElementTimeout));
}

// A point value and a size value forming a sane-or-not rect.
std::optional<QRectF> frameOf(const QVariant &position, const QVariant &size) {
    // The types are checked first because QVariant would otherwise convert a missing value to a
    // zero point or size without any sign of failure.
    if (position.typeId() != QMetaType::QPointF || size.typeId() != QMetaType::QSizeF)
        return std::nullopt;
    return QRectF(position.toPointF(), size.toSizeF());
}

// A string must parse in strict mode. A bare path such as "/Applications/X.app" does parse, but it
// has no file scheme, so LYDAppPath turns it down later.
std::optional<QUrl> urlOf(const QVariant &value) {
    if (value.typeId() == QMetaType::QUrl)
        return value.toUrl();
    if (value.typeId() == QMetaType::QString) {
        const QUrl url(value.toString(), QUrl::StrictMode);
        if (url.isValid())
            return url;
    }
    return std::nullopt;
}

bool isElement(const QVariant &value) {
    return value.canConvert<LYAXElement>() && value.userType() == qMetaTypeId<LYAXElement>() &&
           !value.value<LYAXElement>().isNull();
}

// The fallback: the Dock's list of icons that lies under the point, and in it
// the first icon that answers, at most 128 elements in all.
std::optional<LYDIconValues> walkIcons(const LYAXElement &dock, qint32 dockPID, const QPointF &point,
                                       double deadline, const QRectF &screen) {
    Accessibility &ax = LYPlatform().accessibility();
    int examined = 0;
    for (const QVariant &child : LYDChildren(dock, deadline)) {
        if (!isElement(child) || passed(deadline))
            continue;
        const LYAXElement list = child.value<LYAXElement>();
        ax.setMessagingTimeout(list, kElementTimeout);
        // The list's frame is read before its icons, so that requests are spent only on a list
        // that lies under the point.
        const LYAXValuesResult bounds = ax.copyMultipleAttributeValues(list, {"AXPosition", "AXSize"}, false);
        if (bounds.error || bounds.values.size() != 2)
            continue;
        const std::optional<QRectF> frame = frameOf(bounds.values.at(0), bounds.values.at(1));
        if (!frame || !LYDVisibleHit(point, *frame, screen))
            continue;
        for (const QVariant &icon : LYDChildren(list, deadline)) {
            // The counter runs across all lists and also counts entries that are not elements. The
            // 128th entry is still examined; the 129th ends the whole walk, not just the current
            // list.
            if (++examined > kMaxWalkedElements || passed(deadline))
                return std::nullopt;
            if (!isElement(icon))
                continue;
            if (auto values = LYDReadIconValues(icon.value<LYAXElement>(), dockPID, point, deadline, screen))
                return values;
        }
    }
    return std::nullopt;
}

// The name stays a QVariant because a value from a bundle's information may be something other
// than a string; LYDProbePoint checks the type. A pid of 0 means that there is no single running
// instance.
struct DPApplication {
    QString bundleID;
    QVariant name;
    qint32 pid = 0;
};

// The running instances of the bundle at path; none when two bundle
// identifiers claim it. Without a running one, the bundle on disk.
std::optional<DPApplication> applicationAt(const QString &path) {
    DPApplication found;
    int count = 0;
    qint32 noted = 0;
    for (const LYRunningApplication &app : LYPlatform().workspace().runningApplications()) {
        // Both sides of the comparison have gone through LYDAppPath, so a trailing slash or a ".."
        // does not hide a match. A bundle path that is refused there compares unequal and is
        // skipped.
        if (app.terminated || app.bundleIdentifier.isEmpty() ||
            LYDAppPath(QUrl::fromLocalFile(app.bundlePath)) != path)
            continue;
        if (count == 0) {
            found.bundleID = app.bundleIdentifier;
            found.name = app.localizedName;
        } else if (app.bundleIdentifier != found.bundleID) {
            return std::nullopt;
        }
        ++count;
        noted = app.pid;
    }
    // One process ID cannot stand for several instances: with pids 501 and 502 running from the
    // same bundle the count is 2 and the result is 0.
    found.pid = count == 1 ? noted : 0;
    // The identifier may come back empty from disk; LYDProbePoint rejects that case. The bundle
    // name is asked for only if there is no display name.
    if (count == 0) {
        Bundles &bundles = LYPlatform().bundles();
        found.bundleID = bundles.bundleIdentifier(path);
        found.name = bundles.infoValue(path, QStringLiteral("CFBundleDisplayName"));
        if (!found.name.isValid())
            found.name = bundles.infoValue(path, QStringLiteral("CFBundleName"));
    }
    return found;
}

} // namespace

bool LYDSaneRect(const QRectF &rect) {
    const auto between = [](double value) { return std::isfinite(value) && value > 1 && value < 20000; };
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && between(rect.width()) &&
           between(rect.height());
}

// With half-open edges, neighbouring displays do not share a point: for widths 0 to 1440 and 1440
// to 2880, x = 1440 belongs to the second alone.
bool LYDRectContains(const QRectF &rect, const QPointF &point) {
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

QList<QRectF> LYDDisplays() {
    Displays &displays = LYPlatform().displays();
    QList<quint32> list;
    // Too many displays empty the result instead of shortening it: 33 displays give no bounds at
    // all, not the first 32.
    if (displays.activeDisplayList(&list) != 0 || list.size() > kMaxDisplays)
        return {};
    QList<QRectF> bounds;
    for (quint32 display : list)
        if (const QRectF rect = displays.bounds(display); LYDSaneRect(rect))
            bounds << rect;
    return bounds;
}

// An icon wholly outside the screen intersects to an empty rect, which holds no point because the
// maximum edges are exclusive.
bool LYDVisibleHit(const QPointF &point, const QRectF &icon, const QRectF &screen) {
    return LYDSaneRect(icon) && LYDSaneRect(screen) && finite(point) && LYDRectContains(screen, point) &&
           LYDRectContains(icon.intersected(screen), point);
}

// Measures like edge to like edge. On a 1440 by 900 screen, an icon spanning x 4 to 60 and y 400
// to 456 is 4 from the left, 1380 from the right and 444 from the bottom, which gives 1. In a
// corner, with 6 to the left and 6 to the bottom, the strict comparison gives 0.
qint64 LYDEdge(const QRectF &icon, const QRectF &screen) {
    const double bottom = std::abs(screen.bottom() - icon.bottom());
    const double left = std::abs(icon.left() - screen.left());
    const double right = std::abs(screen.right() - icon.right());
    if (left <= right && left < bottom)
        return 1;
    if (left > right && right < bottom)
        return 2;
    return 0;
}

// The pointer's own window lies where the pointer is, so it would otherwise count as the top
// window there. Level and owner name must both match, and the name must really be a string, since
// toString also converts other types.
bool LYIsSystemCursorWindow(const QVariantMap &row) {
    const QVariant layer = row.value(LYWindowLayerKey);
    const QString owner = row.value(LYWindowOwnerNameKey).toString();
    return QLNumber(layer) && layer.toDouble() == double(LYPlatform().windowServer().cursorWindowLevel()) &&
           row.value(LYWindowOwnerNameKey).typeId() == QMetaType::QString &&
           (owner == QLatin1String("Window Server") || owner == QLatin1String("WindowServer"));
}

std::optional<QVariantMap> LYTopWindowAtPoint(const QVariantList &rows, const QPointF &point) {
    if (!finite(point))
        return std::nullopt;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        const QVariant alpha = row.value(LYWindowAlphaKey);
        // A row without a numeric alpha is passed over like a transparent one, not taken as
        // opaque. The loop relies on the rows being ordered front to back, as the first match ends
        // it.
        if (LYIsSystemCursorWindow(row) || !QLNumber(alpha) || alpha.toDouble() <= 0.01)
            continue;
        const std::optional<QRectF> bounds = LYWindowRow::read(row).bounds;
        if (bounds && LYDRectContains(*bounds, point))
            return row;
    }
    return std::nullopt;
}

// Another program's window covering the Dock answers false here, which ends the probe before any
// Accessibility request is made.
bool LYDDockMayQuery(const QVariantList &rows, qint32 dockPID, bool ownActive, quint32 ownWindow,
                     const QPointF &point, const QRectF &ownRegion) {
    const std::optional<QVariantMap> top = LYTopWindowAtPoint(rows, point);
    if (!top)
        return false;
    const LYWindowRow row = LYWindowRow::read(*top);
    if (row.ownerPID == dockPID)
        return true;
    // An ownWindow of 0 stands for no window. Number and process must both match, so neither
    // another window of this program nor a foreign window opens the way to the Dock.
    return ownActive && ownWindow != 0 && row.number == ownWindow &&
           row.ownerPID == LYPlatform().workspace().processIdentifier() && LYDSaneRect(ownRegion) &&
           finite(point) && LYDRectContains(ownRegion, point);
}

std::optional<QString> LYDAppPath(const QVariant &value) {
    const std::optional<QUrl> url = urlOf(value);
    if (!url || !url->isLocalFile())
        return std::nullopt;
    QString path = url->toLocalFile();
    // Expanded before cleanPath, which treats "~" as an ordinary name. "~/Applications/X.app"
    // becomes the home folder followed by "/Applications/X.app".
    if (path.startsWith(QLatin1String("~/")) || path == QLatin1String("~"))
        path = QDir::homePath() + path.mid(1);
    // Read from the text: QFileInfo counts a path in 16 bits and finds no
    // extension on one longer than 32767 characters.
    path = QDir::cleanPath(path);
    if (!LYIsAppBundlePath(path))
        return std::nullopt;
    return path;
}

bool LYDApplicationItem(const QVariant &role, const QVariant &subrole, const QVariant &url) {
    const std::optional<QString> path = LYDAppPath(url);
    return role.toString() == QLatin1String("AXDockItem") &&
           subrole.toString() == QLatin1String("AXApplicationDockItem") && path && !path->isEmpty();
}

QVariantList LYDChildren(const LYAXElement &element, double deadline) {
    if (passed(deadline))
        return {};
    Accessibility &ax = LYPlatform().accessibility();
    limitTimeout(ax, element, deadline);
    const LYAXValueResult children = ax.copyAttributeValue(element, QStringLiteral("AXChildren"));
    // A failed request, a value of another type and an element without children all give the same
    // empty list, so callers cannot tell them apart.
    return children.error || children.value.typeId() != QMetaType::QVariantList ? QVariantList()
                                                                                : children.value.toList();
}

std::optional<LYDIconValues> LYDReadIconValues(const LYAXElement &element, qint32 dockPID,
                                               const QPointF &point, double deadline, const QRectF &screen) {
    if (element.isNull() || passed(deadline))
        return std::nullopt;
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXNumberResult pid = ax.pid(element);
    // Ownership is settled before any attribute is requested, so an element of another process is
    // dropped at once.
    if (pid.error || pid.value != dockPID)
        return std::nullopt;
    limitTimeout(ax, element, deadline);
    // One request for all five attributes costs a single round trip of the time budget. The
    // indexes used below follow the order of this list.
    const LYAXValuesResult read = ax.copyMultipleAttributeValues(
        element, {"AXRole", "AXSubrole", "AXURL", "AXPosition", "AXSize"}, false);
    // The deadline is tested again after the reply, so an answer that arrives too late is
    // discarded even if it is complete.
    if (read.error || read.values.size() != 5 || passed(deadline))
        return std::nullopt;
    const QVariantList &values = read.values;
    const std::optional<QUrl> url = urlOf(values.at(2));
    if (!url || !LYDApplicationItem(values.at(0), values.at(1), *url))
        return std::nullopt;
    const std::optional<QRectF> frame = frameOf(values.at(3), values.at(4));
    // The element's own frame is checked too, because being returned for a position, or met in the
    // walk, does not prove that the icon covers the point.
    if (!frame || !LYDVisibleHit(point, *frame, screen))
        return std::nullopt;
    return LYDIconValues{values.at(0).toString(), values.at(1).toString(), *url, *frame};
}

std::optional<LYDockTarget> LYDProbePoint(const QPointF &point, qint32 dockPID, const QList<QRectF> &screens,
                                          const QRectF &ownRegion, bool ownActive, quint32 ownWindow) {
    if (dockPID < 1 || !finite(point))
        return std::nullopt;
    const auto screen = std::find_if(screens.begin(), screens.end(),
                                     [&](const QRectF &rect) { return LYDRectContains(rect, point); });
    if (screen == screens.end())
        return std::nullopt;
    // Taken before the window list is read, so the time for that read counts against the hit
    // test's budget.
    const double t0 = LYWallTime();
    const QVariantList rows =
        LYPlatform().windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, true);
    double deadline = t0 + kHitBudget;
    if (!LYDDockMayQuery(rows, dockPID, ownActive, ownWindow, point, ownRegion) || passed(deadline))
        return std::nullopt;

    Accessibility &ax = LYPlatform().accessibility();
    const LYAXElement dock = ax.applicationElement(dockPID);
    ax.setMessagingTimeout(dock, kElementTimeout);
    std::optional<LYDIconValues> icon;
    const LYAXElementResult hit = ax.elementAtPosition(dock, float(point.x()), float(point.y()));
    if (!hit.error)
        icon = LYDReadIconValues(hit.element, dockPID, point, deadline, *screen);
    if (!icon) {
        // Extends the old deadline instead of starting a new one, so time the hit test left unused
        // goes to the walk: if it fails after 0.01 s, the walk has 0.11 s.
        deadline += kWalkBudget;
        icon = walkIcons(dock, dockPID, point, deadline, *screen);
    }
    if (!icon)
        return std::nullopt;

    // The dereference holds because LYDReadIconValues returns an icon only if LYDAppPath found a
    // path in this same URL.
    const QString path = *LYDAppPath(icon->url);
    const std::optional<DPApplication> app = applicationAt(path);
    if (!app || app->bundleID.isEmpty() || app->bundleID == QLatin1String("com.apple.dock") ||
        app->bundleID == QLatin1String("com.apple.loginwindow"))
        return std::nullopt;
    LYDockTarget target;
    target.bundleID = app->bundleID;
    const QString name = app->name.typeId() == QMetaType::QString ? app->name.toString() : QString();
    // An absent, empty or non-string name falls back to the bundle's file name, so the target
    // still has something to show.
    target.appName = name.isEmpty() ? LYBundleFileName(path) : name;
    target.applicationURL = QUrl::fromLocalFile(path + '/');
    target.pid = app->pid;
    target.frame = icon->frame;
    target.screenFrame = *screen;
    target.edge = LYDEdge(icon->frame, *screen);
    // Taken from the uptime clock, unlike the deadlines above, which use wall time; the two must
    // not be compared.
    target.observedAt = LYUptime();
    return target;
}
