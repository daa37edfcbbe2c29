/*
 * Finds out what lies under a point on screen, in two ways. FDPointerActivationTarget() answers
 * from a stack the caller already has. FDReadPointerHit() takes a fresh on-screen window list,
 * lets FDPointerOwnerRow() name the front-most owner, asks a process through accessibility for the
 * element at the point, and has FDPointerHitKind() turn the roles into a kind. A failed hit test
 * or too much time spent ends in None.
 */
#include "focus/FDPointerHit.h"

#include "base/Dispatch.h"
#include "base/QLNumber.h"
#include "catalog/LYWindowRows.h"
#include "focus/FDWindowRow.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <QVariantMap>
#include <limits>

namespace {

constexpr double kTimeout = 0.03;
constexpr double kBudget = 0.25;

// Left and top edges inside, right and bottom edges outside.
bool inside(const QRectF &rect, const QPointF &point) {
    // Half-open edges give a point on the border of two adjacent windows to just one of them: x =
    // 100 is outside 0 to 100 but inside 100 to 200.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

QString text(const LYAXValueResult &read) {
    return read.error == LYAXErrorSuccess && read.value.typeId() == QMetaType::QString ? read.value.toString()
                                                                                       : QString();
}

} // namespace

std::optional<FDWindowRow> FDPointerActivationTarget(const FDWindowStack &stack, const QSet<quint32> &ignored,
                                                     const QPointF &point, qint32 ownPID) {
    for (const FDWindowRow &row : stack) {
        if (ignored.contains(row.id) || row.onScreen != true || row.alpha <= 0.01 || !inside(row.rect, point))
            continue;
        // The first visible row under the point decides. At alpha 0.5 it is neither skipped nor
        // accepted, so the result is no target rather than the window behind it.
        if (row.pid != ownPID && row.layer == 0 && row.alpha >= 0.99)
            return row;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<FDPointerOwner> FDPointerOwnerRow(const QVariantList &rows, const QSet<quint32> &ignored,
                                                const QPointF &point) {
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        const std::optional<quint64> id = FDIdentifier(row.value(LYWindowNumberKey), 0xFFFFFFFFu);
        if (!id || ignored.contains(quint32(*id)))
            continue;
        const QVariant alpha = row.value(LYWindowAlphaKey);
        // A row without an alpha counts as visible; one whose alpha is not a number is skipped.
        if (row.contains(LYWindowAlphaKey) && !(QLNumber(alpha) && alpha.toDouble() > 0.01))
            continue;
        const std::optional<QRectF> frame = LYWindowRow::read(value).bounds;
        if (!frame || !inside(*frame, point))
            continue;
        const std::optional<quint64> pid =
            FDIdentifier(row.value(LYWindowOwnerPIDKey), quint64(std::numeric_limits<qint32>::max()));
        const QVariant layer = row.value(LYWindowLayerKey);
        // This row is already known to lie under the point, so an unreadable pid or level ends the
        // search; going on would name a window behind it.
        if (!pid || !QLNumber(layer))
            return std::nullopt;
        return FDPointerOwner{quint32(*id), qint32(*pid), layer.toInt()};
    }
    return std::nullopt;
}

FDPointerKind FDPointerHitKind(const QString &bundleID, const QString &elementRole,
                               const QString &windowRole) {
    static const QSet<QString> menus{"AXMenu", "AXMenuItem", "AXMenuBar", "AXMenuBarItem"};
    // Menu elements are kept out even when their window role is a scroll area; such a hit falls
    // through to None.
    if (bundleID == FDFinderBundleID && windowRole == QLatin1String("AXScrollArea") &&
        !menus.contains(elementRole))
        return FDPointerKind::Desktop;
    if (windowRole == QLatin1String("AXWindow"))
        return FDPointerKind::Window;
    return FDPointerKind::None;
}

FDPointerKind FDReadPointerHit(const QPointF &point, const QSet<quint32> &ignored, qint32 ownPID) {
    const double started = LYUptime();
    // Tested between calls, not during them: a slow call still runs its course, and its result is
    // then discarded.
    auto spent = [started] { return LYUptime() - started >= kBudget; };
    const std::optional<FDPointerOwner> owner = FDPointerOwnerRow(
        LYPlatform().windowServer().copyWindowList(LYWindowListScope::OnScreenOnly, false), ignored, point);
    if (!owner)
        return FDPointerKind::None;
    if (owner->pid == ownPID)
        return FDPointerKind::Window;
    qint32 pid = owner->pid;
    Workspace &workspace = LYPlatform().workspace();
    // For a window below the normal level, Finder is queried in place of the owner, and without a
    // running Finder there is no answer.
    if (owner->layer < 0) {
        pid = 0;
        for (const LYRunningApplication &app : workspace.runningApplications())
            if (app.bundleIdentifier == FDFinderBundleID) {
                pid = app.pid;
                break;
            }
        if (pid < 1)
            return FDPointerKind::None;
    }
    Accessibility &ax = LYPlatform().accessibility();
    const LYAXElement application = ax.applicationElement(pid);
    ax.setMessagingTimeout(application, kTimeout);
    const LYAXElementResult hit = ax.elementAtPosition(application, point.x(), point.y());
    if (hit.error != LYAXErrorSuccess || hit.element.isNull() || spent())
        return FDPointerKind::None;
    ax.setMessagingTimeout(hit.element, kTimeout);
    const LYAXNumberResult elementPID = ax.pid(hit.element);
    // The element must come from the process that was asked, because that process's bundle id is
    // paired with the element's roles below.
    if (elementPID.error != LYAXErrorSuccess || elementPID.value != pid)
        return FDPointerKind::None;
    const std::optional<LYRunningApplication> app = workspace.runningApplication(pid);
    const QString role = text(ax.copyAttributeValue(hit.element, QStringLiteral("AXRole")));
    const LYAXValueResult window = ax.copyAttributeValue(hit.element, QStringLiteral("AXWindow"));
    QString windowRole;
    // The type is checked before unpacking, as value() would otherwise yield a default-constructed
    // element.
    if (window.error == LYAXErrorSuccess && window.value.typeId() == qMetaTypeId<LYAXElement>())
        windowRole = text(ax.copyAttributeValue(window.value.value<LYAXElement>(), QStringLiteral("AXRole")));
    if (spent())
        return FDPointerKind::None;
    return FDPointerHitKind(app ? app->bundleIdentifier : QString(), role, windowRole);
}
