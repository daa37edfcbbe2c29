/*
 * Takes a snapshot of a simulated desktop, answers questions about it and writes it as JSON.
 * read() copies windows, displays and applications under the desktop's lock, then asks the other
 * services after releasing it. The lookups and toJson() work on the copied values alone, so they
 * need neither the lock nor the desktop. Order carries meaning: the main display comes first, and
 * windows keep the desktop's stacking order, on which hit testing relies.
 */
#include "platform/sim/SimWorldState.h"

#include "base/QLNumber.h"
#include "platform/SymbolicHotKeys.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimMediaRemote.h"
#include "platform/sim/SimOwnWindows.h"
#include "platform/sim/SimSession.h"
#include "platform/sim/SimSpaces.h"
#include "platform/sim/SimSystemSettings.h"

#include <QJsonArray>

namespace {

// Written as [x, y, width, height], not as two corners.
QJsonArray rectJson(const QRectF &rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Space 0 marks a window shown on every Space. JSON numbers are doubles, which hold whole numbers
// exactly up to 2^53.
QJsonValue spaceJson(quint64 space) {
    return space ? QJsonValue(double(space)) : QJsonValue(QStringLiteral("all"));
}

// Tells a null text from an empty one: the first becomes JSON null, the second stays "".
QJsonValue textOrNull(const QString &text) {
    return text.isNull() ? QJsonValue() : QJsonValue(text);
}

// The now-playing service's report, its values under the keys the service
// names, the owner found by process.
std::optional<SimWorldState::Player> readPlayer(SimDesktop &desktop,
                                                const QList<SimWorldState::Application> &applications) {
    SimMediaRemote &media = desktop.mediaRemote();
    const SimNowPlaying now = media.nowPlaying();
    // Without info there is no player at all, rather than one with empty fields.
    if (!now.info)
        return std::nullopt;
    // The constant's name is not the key itself: the service translates it, and may have no key
    // for it.
    const auto value = [&](const char *constant) {
        return now.info->value(media.keyName(QString::fromLatin1(constant)).value_or(QString()));
    };
    // A test may hand over any value: only a number is a position.
    const QVariant elapsed = value("kMRMediaRemoteNowPlayingInfoElapsedTime");
    SimWorldState::Player player{{},
                                 value("kMRMediaRemoteNowPlayingInfoTitle").toString(),
                                 value("kMRMediaRemoteNowPlayingInfoArtist").toString(),
                                 now.playing,
                                 QLNumber(elapsed) ? elapsed.toDouble() : 0};
    // Searches the snapshot's applications, which leave out terminated ones. If none has the
    // process, the application stays null and is written as JSON null.
    for (const SimWorldState::Application &app : applications)
        if (app.pid == now.pid)
            player.application = app.bundleID;
    return player;
}

// Indexed by the enum's integer value in toJson(), so the order must match LYActivationPolicy. The
// world file uses the same words.
const QStringList kPolicies{"regular", "accessory", "prohibited"};
// Likewise indexed by SimDockOrientation's value.
const QStringList kOrientations{"bottom", "left", "right"};

} // namespace

// Works in two steps: private state is copied under the lock, then the remaining services are
// asked through their accessors without it. The two parts can therefore differ by a change made in
// between. symbolicHotKeys may be null, which leaves the two Command-Tab values unset.
SimWorldState SimWorldState::read(SimDesktop &desktop, SymbolicHotKeys *symbolicHotKeys) {
    SimWorldState state;
    {
        // Held to the end of this block; the members and the functions ending in Locked below are
        // used under it.
        auto guard = desktop.lock();
        const QMap<quint32, QList<quint64>> spaces = desktop.spaces_->spacesByDisplay();
        for (const SimDisplay &display : desktop.displays_) {
            // The visible frame is the bounds less the reserved margins: 1440x900 with 25 reserved
            // at the top and 70 at the bottom leaves 1440x805.
            Display shown{display.id,
                          display.name,
                          display.uuid,
                          display.bounds,
                          display.bounds.marginsRemoved(display.reserved),
                          display.id == desktop.mainDisplay_,
                          spaces.value(display.id),
                          desktop.spaces_->current(display.id)};
            // Puts the main display first wherever it is stored: B, main, C becomes main, B, C.
            display.id == desktop.mainDisplay_ ? state.displays.prepend(shown) : state.displays.append(shown);
        }
        // Indexed by window number, so that the loop below finds each window's panel flag and
        // shade without searching the list again.
        std::map<quint32, LYOwnWindow> own;
        for (const LYOwnWindow &window : desktop.ownWindows_->windows())
            own[window.number] = window;
        // Null when no running application is in front; the comparisons below allow for that.
        const SimApplication *front = desktop.runningLocked(desktop.frontmostPID_);
        // windowAt() takes the first hit, so this order has to run from front to back and must be
        // kept when copying.
        for (quint32 number : desktop.order_) {
            const SimWindow &window = *desktop.windowLocked(number);
            // Must come before the fields are read, so that the copy shows the settled window.
            window.settleLocked();
            // May be null. The window is still listed then, with empty names and an invalid
            // colour.
            const SimApplication *app = desktop.runningLocked(window.pid_);
            const auto record = own.find(number);
            const bool registered = record != own.end();
            // Focus takes both the front application and that application's focused window. The
            // test of `front` matters: without it, a window with no application would match a
            // missing front one, null to null, and app would be dereferenced. "Own" goes by
            // process, whereas panel and shade need a registered record, so an own window without
            // one has neither.
            state.windows << Window{number,
                                    window.pid_,
                                    app ? app->bundleID_ : QString(),
                                    app ? app->name_ : QString(),
                                    window.title_,
                                    app ? app->color_ : QColor(),
                                    window.frame_,
                                    window.space_,
                                    window.layer_,
                                    window.alpha_,
                                    desktop.onScreenLocked(window),
                                    front && front == app && app->focusedWindow_ == number,
                                    window.minimized_,
                                    window.fullScreen_,
                                    window.pid_ == desktop.ownPID_,
                                    registered && record->second.panel,
                                    window.ignoresMouseEvents_,
                                    registered ? record->second.shade : QColor(),
                                    desktop.systemSettings_->rowLocked(number)};
        }
        state.accessibilityTrusted = desktop.trusted_;
        state.screenRecordingPermitted = desktop.screenRecordingPermitted_;
        // Terminated applications can still be in the desktop's list and are skipped here.
        for (const auto &app : desktop.applications_)
            if (!app->terminated_)
                state.applications << Application{app->pid_,          app->bundleID_,
                                                  app->name_,         app->activationPolicy_,
                                                  app.get() == front, app->hidden_};
    }
    SimDock &dock = desktop.dock();
    // With no Dock shown, dockOrientation stays empty, which is how toJson() knows to leave the
    // Dock out, and dockItems has nothing to hit.
    if (dock.isShown()) {
        state.dockOrientation = dock.orientation();
        state.dockFrame = dock.frame();
        state.dockItems = dock.items();
    }
    state.pointer = desktop.eventTap().pointerLocation();
    state.modifierFlags = desktop.eventTap().combinedSessionFlags();
    const std::optional<QVariantMap> session = desktop.session().currentDictionary();
    // With no session dictionary the screen counts as unlocked.
    state.screenLocked = session && session->value(LYSessionScreenIsLockedKey).toBool();
    // Both values are set together or not at all, so an unavailable service is not mistaken for
    // disabled keys.
    if (symbolicHotKeys && symbolicHotKeys->available()) {
        state.commandTab = symbolicHotKeys->isEnabled(LYSymbolicHotKeyCommandTab);
        state.commandShiftTab = symbolicHotKeys->isEnabled(LYSymbolicHotKeyCommandShiftTab);
    }
    for (const SimHotKeys::Registration &registration : desktop.hotKeys().registrations())
        state.hotKeys << HotKey{registration.keyCode, registration.modifiers};
    // Needs state.applications, filled above, to turn the player's process into a bundle
    // identifier.
    state.player = readPlayer(desktop, state.applications);
    return state;
}

// Windows that let clicks through are passed over, so the one beneath is found. QRectF::contains()
// counts the edges as inside; where two windows touch, the front one wins. The pointer refers into
// `windows` and lasts only as long as that list is unchanged.
const SimWorldState::Window *SimWorldState::windowAt(const QPointF &point) const {
    for (const Window &window : windows)
        if (window.onScreen && !window.clickThrough && window.frame.contains(point))
            return &window;
    return nullptr;
}

// Null between items as well as when no Dock is shown. The result points into dockItems.
const SimDock::Item *SimWorldState::dockItemAt(const QPointF &point) const {
    for (const SimDock::Item &item : dockItems)
        if (item.frame.contains(point))
            return &item;
    return nullptr;
}

// Derived from the pointer's position at each call rather than stored; with no known pointer
// nothing is hovered.
const SimDock::Item *SimWorldState::hoveredDockItem() const {
    return pointer ? dockItemAt(*pointer) : nullptr;
}

// At most one window carries the flag, as read() compares with a single window number of the front
// application. Null when that application has no focused window.
const SimWorldState::Window *SimWorldState::focusedWindow() const {
    for (const Window &window : windows)
        if (window.focused)
            return &window;
    return nullptr;
}

// Null when no listed application was in front, which toJson() writes as a null "frontmost".
const SimWorldState::Application *SimWorldState::frontmost() const {
    for (const Application &app : applications)
        if (app.active)
            return &app;
    return nullptr;
}

// What is unknown shows in two ways: "frontmost" and "pointer" are written as null, while "dock",
// "symbolicHotKeys" and "player" are left out altogether. Readers of the document must handle
// both.
QJsonObject SimWorldState::toJson() const {
    QJsonArray displayRows;
    for (const Display &display : displays) {
        QJsonArray spaceIDs;
        for (quint64 space : display.spaces)
            spaceIDs << double(space);
        displayRows << QJsonObject{{"id", double(display.id)},
                                   {"name", display.name},
                                   {"uuid", textOrNull(display.uuid)},
                                   {"main", display.main},
                                   {"frame", rectJson(display.frame)},
                                   {"visibleFrame", rectJson(display.visibleFrame)},
                                   {"spaces", spaceIDs},
                                   {"currentSpace", double(display.currentSpace)}};
    }
    // Rows keep the order of `windows`, so the first is the frontmost. Colours, the click-through
    // flag and the system settings' row are not written.
    QJsonArray windowRows;
    for (const Window &window : windows)
        windowRows << QJsonObject{{"number", double(window.number)},
                                  {"application", window.application},
                                  {"applicationName", window.applicationName},
                                  {"pid", window.pid},
                                  {"title", window.title},
                                  {"frame", rectJson(window.frame)},
                                  {"space", spaceJson(window.space)},
                                  {"level", window.level},
                                  {"alpha", window.alpha},
                                  {"onScreen", window.onScreen},
                                  {"focused", window.focused},
                                  {"minimized", window.minimized},
                                  {"fullScreen", window.fullScreen},
                                  {"own", window.own},
                                  {"panel", window.panel}};
    QJsonArray appRows;
    for (const Application &app : applications)
        appRows << QJsonObject{
            {"pid", app.pid},       {"bundleID", app.bundleID},
            {"name", app.name},     {"activationPolicy", kPolicies.at(int(app.activationPolicy))},
            {"active", app.active}, {"hidden", app.hidden}};
    QJsonObject document{
        {"displays", displayRows},
        {"windows", windowRows},
        {"applications", appRows},
        {"frontmost", frontmost() ? QJsonValue(frontmost()->bundleID) : QJsonValue()},
        {"pointer", pointer ? QJsonValue(QJsonArray{pointer->x(), pointer->y()}) : QJsonValue()},
        {"modifiers", QJsonArray::fromStringList(SimModifierNames(modifierFlags))},
        {"screenLocked", screenLocked},
        {"permissions", QJsonObject{{"accessibility", accessibilityTrusted},
                                    {"screenRecording", screenRecordingPermitted}}}};
    if (dockOrientation) {
        QJsonArray items;
        for (const SimDock::Item &item : dockItems)
            items << QJsonObject{{"application", item.bundleID},
                                 {"name", item.name},
                                 {"frame", rectJson(item.frame)},
                                 {"running", item.running}};
        // Points into dockItems, so it is null or one of the items listed just above.
        const SimDock::Item *hovered = hoveredDockItem();
        document.insert("dock",
                        QJsonObject{{"orientation", kOrientations.at(int(*dockOrientation))},
                                    {"frame", rectJson(dockFrame)},
                                    {"items", items},
                                    {"hovered", hovered ? QJsonValue(hovered->bundleID) : QJsonValue()}});
    }
    // Written only when both states are known; one alone is not reported.
    if (commandTab && commandShiftTab)
        document.insert("symbolicHotKeys",
                        QJsonObject{{"commandTab", *commandTab}, {"commandShiftTab", *commandShiftTab}});
    QJsonArray keys;
    for (const HotKey &key : hotKeys)
        keys << QJsonObject{{"keyCode", double(key.keyCode)}, {"modifiers", double(key.modifiers)}};
    // Present even when nothing is registered, then as an empty array.
    document.insert("hotKeys", keys);
    if (player)
        document.insert("player", QJsonObject{{"application", textOrNull(player->application)},
                                              {"title", player->title},
                                              {"artist", player->artist},
                                              {"playing", player->playing},
                                              {"elapsed", player->elapsed}});
    return document;
}
