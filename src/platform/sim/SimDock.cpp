/*
 * Simulates the Dock as a drawn row of icons, a window-list row and a tree of Accessibility
 * elements. All of these are computed on demand from the kept applications, the desktop's running
 * applications and the main display's bounds, so little besides the kept list, the orientation and
 * the hovered icon is stored. The public methods take the desktop's lock, or call one that does,
 * and the methods ending in Locked expect it to be held. Being shown and having a running process
 * are separate conditions: the icons need the first, while the window row needs both.
 */
#include "platform/sim/SimDock.h"

#include "platform/WindowServer.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimDesktop.h"

#include <QSet>
#include <QUrl>
#include <algorithm>

namespace {

// 48 + 8 = 56 from the start of one icon to the start of the next.
constexpr double kPitch = SimDock::kIconSize + 8; // icon and gap
constexpr double kPadding = 8;                    // between the background and the icons
// 68 - 48 - 16 = 4, so the gap, the background's depth of 64 and nothing else make up kThickness.
constexpr double kEdgeGap = SimDock::kThickness - SimDock::kIconSize - 2 * kPadding; // to the display's edge
constexpr double kMenuBar = 25;
const QString kDockBundleID = QStringLiteral("com.apple.dock");

LYAXValueResult answer(QVariant value) {
    return {LYAXErrorSuccess, std::move(value)};
}

} // namespace

void SimDock::show(SimDockOrientation orientation, const QList<SimApplicationSpec> &kept) {
    auto guard = desktop_.lock();
    shown_ = true;
    orientation_ = orientation;
    kept_ = kept;
    desktop_.changedLocked();
    // Where launching puts an application without a path.
    for (SimApplicationSpec &app : kept_)
        if (app.path.isEmpty())
            app.path = QStringLiteral("/Applications/%1.app").arg(app.name);
    // Calling show again while the process runs only changes the edge and the kept applications;
    // no second Dock is launched.
    if (!processLocked())
        desktop_.launchApplication({.bundleID = kDockBundleID,
                                    .name = QStringLiteral("Dock"),
                                    .path = QStringLiteral("/System/Library/CoreServices/Dock.app"),
                                    .activationPolicy = LYActivationPolicy::Prohibited});
}

qint32 SimDock::processIdentifier() const {
    auto guard = desktop_.lock();
    return processLocked();
}

qint32 SimDock::processLocked() const {
    // Looked up by bundle ID on each call and not remembered, so a Dock that quit or was started
    // again is noticed at once.
    const SimApplication *dock = desktop_.runningLocked(kDockBundleID);
    return dock ? dock->pid_ : 0;
}

std::optional<QVariantMap> SimDock::windowRowLocked() const {
    const qint32 pid = processLocked();
    if (!shown_ || !pid)
        return std::nullopt;
    const QRectF frame = windowFrameLocked();
    return QVariantMap{
        {LYWindowNumberKey, kWindowNumber},
        {LYWindowOwnerPIDKey, pid},
        {LYWindowLayerKey, LYDockWindowLevel},
        {LYWindowAlphaKey, 1.0},
        {LYWindowSharingStateKey, 1},
        {LYWindowOwnerNameKey, QStringLiteral("Dock")},
        {LYWindowIsOnscreenKey, true},
        {LYWindowBoundsKey, QVariantMap{{LYWindowBoundsXKey, frame.x()},
                                        {LYWindowBoundsYKey, frame.y()},
                                        {LYWindowBoundsWidthKey, frame.width()},
                                        {LYWindowBoundsHeightKey, frame.height()}}},
    };
}

std::optional<QRectF> SimDock::mainBoundsLocked() const {
    for (const SimDisplay &display : desktop_.displays_)
        if (display.id == desktop_.mainDisplay_)
            return display.bounds;
    // No display has the main display's number, as when none is plugged in; the frames built on
    // this are then empty.
    return std::nullopt;
}

// The window covers the whole edge, not just the background around the icons. At the bottom of a
// 1440 by 900 display at the origin it is 1440 wide and runs from y 832 to 900.
QRectF SimDock::windowFrameLocked() const {
    const std::optional<QRectF> main = mainBoundsLocked();
    if (!main)
        return {};
    const QRectF screen = *main;
    switch (orientation_) {
    case SimDockOrientation::Left:
        return QRectF(screen.left(), screen.top(), kThickness, screen.height());
    case SimDockOrientation::Right:
        return QRectF(screen.right() - kThickness, screen.top(), kThickness, screen.height());
    case SimDockOrientation::Bottom:
        break;
    }
    return QRectF(screen.left(), screen.bottom() - kThickness, screen.width(), kThickness);
}

// The application element has the list as its only child; the list has the icons.
std::optional<LYAXValueResult> SimDock::readLocked(const LYAXElement &element,
                                                   const QString &attribute) const {
    const qint32 pid = processLocked();
    // No value means that this class does not answer for the element, which is different from an
    // answer carrying an Accessibility error.
    if (!pid || element.pid() != pid)
        return std::nullopt;
    const QList<Item> items = itemsLocked();
    const auto itemElement = [pid](qsizetype index) {
        // The object number tells the elements apart: 0 is the application, kElementBit alone the
        // list, and both bits plus an index an icon. The third icon is thus kElementBit | kItemBit
        // | 2.
        return QVariant::fromValue(LYAXElement(pid, kElementBit | kItemBit | quint64(index)));
    };
    const QVariant list = QVariant::fromValue(LYAXElement(pid, kElementBit));
    // The application element is answered here only for its children and only while the Dock is
    // shown; any other attribute of it yields no value, like an element of another process.
    if (element.object() == 0)
        return attribute == QLatin1String("AXChildren") && shown_ ? std::optional(answer(QVariantList{list}))
                                                                  : std::nullopt;
    if (element.object() == kElementBit) {
        if (attribute == QLatin1String("AXRole"))
            return answer(QStringLiteral("AXList"));
        if (attribute == QLatin1String("AXPosition"))
            return answer(frameLocked(items.size()).topLeft());
        if (attribute == QLatin1String("AXSize"))
            return answer(frameLocked(items.size()).size());
        if (attribute == QLatin1String("AXChildren")) {
            QVariantList children;
            for (qsizetype i = 0; i < items.size(); ++i)
                children << itemElement(i);
            return answer(children);
        }
        return LYAXValueResult{LYAXErrorAttributeUnsupported, {}};
    }
    // Clearing both bits leaves the index, which counts in the row as it is now. An element
    // obtained earlier may therefore name a different icon after an application starts or quits,
    // and becomes invalid once its index is past the end.
    const qsizetype index = qsizetype(element.object() & ~(kElementBit | kItemBit));
    if (!(element.object() & kItemBit) || index >= items.size())
        return LYAXValueResult{LYAXErrorInvalidUIElement, {}};
    const Item &item = items.at(index);
    if (attribute == QLatin1String("AXRole"))
        return answer(QStringLiteral("AXDockItem"));
    if (attribute == QLatin1String("AXSubrole"))
        return answer(QStringLiteral("AXApplicationDockItem"));
    if (attribute == QLatin1String("AXTitle"))
        return answer(item.name);
    // The trailing slash makes this a directory URL, as an application bundle is a directory.
    // preferences() writes its URLs the same way.
    if (attribute == QLatin1String("AXURL"))
        return answer(QUrl::fromLocalFile(item.path + '/'));
    if (attribute == QLatin1String("AXPosition"))
        return answer(item.frame.topLeft());
    if (attribute == QLatin1String("AXSize"))
        return answer(item.frame.size());
    return LYAXValueResult{LYAXErrorAttributeUnsupported, {}};
}

LYAXElementResult SimDock::elementAtLocked(const QPointF &point) const {
    const qint32 pid = processLocked();
    const QList<Item> items = itemsLocked();
    // The areas lie within one another, so the innermost is tried first: an icon, then the
    // background as the list, then the rest of the window as the application.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).frame.contains(point))
            return {LYAXErrorSuccess, LYAXElement(pid, kElementBit | kItemBit | quint64(i))};
    if (shown_ && frameLocked(items.size()).contains(point))
        return {LYAXErrorSuccess, LYAXElement(pid, kElementBit)};
    if (shown_ && windowFrameLocked().contains(point))
        return {LYAXErrorSuccess, LYAXElement(pid, 0)};
    return {LYAXErrorNoValue, {}};
}

void SimDock::pointerMovedLocked(const std::optional<QPointF> &location) {
    // Stays -1 for a pointer off the desktop or between icons. Neighbouring icons are 8 apart, so
    // a pointer crossing slowly from icon 0 to icon 1 goes through -1 and posts two notices.
    qsizetype hovered = -1;
    const QList<Item> items = location ? itemsLocked() : QList<Item>();
    for (qsizetype i = 0; i < items.size() && hovered < 0; ++i)
        if (items.at(i).frame.contains(*location))
            hovered = i;
    if (hovered == hovered_)
        return;
    // Recorded even when no Dock process runs to post the notice, so a process started later does
    // not report an old change.
    hovered_ = hovered;
    if (const qint32 pid = processLocked())
        desktop_.notifyObserversLocked(SimAccessibility::applicationElementFor(pid),
                                       QStringLiteral("AXSelectedChildrenChanged"));
}

bool SimDock::isShown() const {
    auto guard = desktop_.lock();
    return shown_;
}

SimDockOrientation SimDock::orientation() const {
    auto guard = desktop_.lock();
    return orientation_;
}

// The margins are in the order left, top, right, bottom. The menu bar takes its 25 from the top
// whichever edge the Dock is on.
QMarginsF SimDock::reservedMargins(SimDockOrientation orientation) {
    switch (orientation) {
    case SimDockOrientation::Left:
        return {kThickness, kMenuBar, 0, 0};
    case SimDockOrientation::Right:
        return {0, kMenuBar, kThickness, 0};
    case SimDockOrientation::Bottom:
        break;
    }
    return {0, kMenuBar, 0, kThickness};
}

QList<SimDock::Item> SimDock::items() const {
    auto guard = desktop_.lock();
    return itemsLocked();
}

QRectF SimDock::frame() const {
    auto guard = desktop_.lock();
    // frameLocked does not look at shown_ and would give a small background even for no icons, so
    // a hidden Dock is handled here.
    return shown_ ? frameLocked(itemsLocked().size()) : QRectF();
}

std::optional<SimDock::Item> SimDock::itemAt(const QPointF &point) const {
    // items() takes the lock and returns a copy, so the search itself runs on a snapshot without
    // holding it.
    for (const Item &item : items())
        if (item.frame.contains(point))
            return item;
    return std::nullopt;
}

QVariantMap SimDock::preferences() const {
    auto guard = desktop_.lock();
    QVariantList tiles;
    for (const SimApplicationSpec &app : kept_) {
        const QVariantMap file{{"_CFURLString", QUrl::fromLocalFile(app.path + '/').toString()},
                               {"_CFURLStringType", qint64(15)}};
        tiles << QVariantMap{
            {"tile-data", QVariantMap{{"file-data", file}, {"bundle-identifier", app.bundleID}}},
            {"tile-type", QStringLiteral("file-tile")}};
    }
    // Indexed by the enum's value, so the names must keep the order of SimDockOrientation: Bottom,
    // Left, Right.
    static const QStringList names{QStringLiteral("bottom"), QStringLiteral("left"), QStringLiteral("right")};
    return {{"orientation", names.at(int(orientation_))}, {"persistent-apps", tiles}};
}

// Builds the row in two passes, applications first and frames after, because the background is
// centred and each icon's place depends on the final count.
QList<SimDock::Item> SimDock::itemsLocked() const {
    QList<Item> items;
    if (!shown_)
        return items;
    QSet<QString> kept;
    for (const SimApplicationSpec &app : kept_) {
        kept.insert(app.bundleID);
        items << Item{app.bundleID,
                      app.name,
                      app.path,
                      SimApplication::colorOf(app),
                      desktop_.runningLocked(app.bundleID) != nullptr,
                      {}};
    }
    // A running application that is also kept already has its icon from the loop above. The Dock's
    // own process is launched with the Prohibited policy, so it gets none.
    for (const auto &app : desktop_.applications_)
        if (!app->terminated_ && !kept.contains(app->bundleID_) &&
            app->activationPolicy_ == LYActivationPolicy::Regular)
            items << Item{app->bundleID_, app->name_, app->path_, app->color_, true, {}};
    const QRectF band = frameLocked(items.size());
    const bool across = orientation_ == SimDockOrientation::Bottom;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Along the row the icons start at 8, 64, 120 and so on from the background's corner; on
        // the left and right edges the same steps run downwards.
        const double along = kPadding + double(i) * kPitch;
        const QPointF corner =
            across ? band.topLeft() + QPointF(along, kPadding) : band.topLeft() + QPointF(kPadding, along);
        items[i].frame = QRectF(corner, QSizeF(kIconSize, kIconSize));
    }
    return items;
}

// Centred on its edge of the main display.
QRectF SimDock::frameLocked(qsizetype count) const {
    const std::optional<QRectF> main = mainBoundsLocked();
    if (!main)
        return {};
    const QRectF screen = *main;
    // The last icon has no gap after it, hence the subtraction. Three icons give 3 * 56 - 8 + 16 =
    // 176.
    const double length = double(count) * kPitch - (kPitch - kIconSize) + 2 * kPadding;
    const double depth = kIconSize + 2 * kPadding;
    switch (orientation_) {
    case SimDockOrientation::Left:
        return QRectF(screen.left() + kEdgeGap, screen.center().y() - length / 2, depth, length);
    case SimDockOrientation::Right:
        return QRectF(screen.right() - kEdgeGap - depth, screen.center().y() - length / 2, depth, length);
    case SimDockOrientation::Bottom:
        break;
    }
    return QRectF(screen.center().x() - length / 2, screen.bottom() - kEdgeGap - depth, length, depth);
}
