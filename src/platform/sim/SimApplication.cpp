/*
 * Holds one application of the simulated desktop: its drawn icon, the switches a test sets and the
 * state that friend classes of the simulator read. Public methods that touch changing state take
 * the desktop's lock first, then store a field or pass the work to a desktop method ending in
 * Locked. Windows belong to the desktop's map; the application keeps their numbers and finds them
 * again through the desktop. A change of activation policy or a finished launch also raises
 * applicationChanges_ and calls changedLocked, and recordLocked gathers the fields into the record
 * given out.
 */
#include "platform/sim/SimApplication.h"

#include "platform/VirtualKeys.h"
#include "platform/WindowServerEvents.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimFinderDesktops.h"
#include "platform/sim/SimPictureCache.h"

#include <QGuiApplication>
#include <QPainter>

SimApplication::SimApplication(SimDesktop &desktop, qint32 pid, const SimApplicationSpec &spec)
    : desktop_(desktop), pid_(pid), bundleID_(spec.bundleID), name_(spec.name), path_(spec.path),
      launchDate_(spec.launchDate), color_(colorOf(spec)), icon_(iconOf(spec)),
      activationPolicy_(spec.activationPolicy), finishedLaunching_(spec.finishedLaunching) {}

namespace {

// A rounded tile of the application's colour with its initial: recognisable,
// and honest about being no real artwork.
QImage drawnTile(const QColor &color, const QString &name) {
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this fill the corners outside the tile
    // would show garbage.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF tile(3, 3, 58, 58);
    painter.drawRoundedRect(tile, 13, 13);
    // The first character, surrogate pairs kept whole; letters need the fonts
    // of a graphical application, which a command-line mode does not start.
    const QString initial = name.left(name.size() > 1 && name.at(0).isHighSurrogate() ? 2 : 1).toUpper();
    // An empty name keeps the plain tile. The cast also yields null when no application object
    // exists yet.
    if (initial.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return icon;
    QFont font = painter.font();
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    // Keeps the letter readable on light tiles. A colour made by colorOf has value 200 and a
    // lightness near 0.57, so it gets a white letter.
    painter.setPen(color.lightnessF() > 0.6 ? QColor(40, 40, 40) : QColor(Qt::white));
    painter.drawText(tile, Qt::AlignCenter, initial);
    return icon;
}

} // namespace

// The Dock draws every tile again whenever it repaints, and the letter is
// most of a tile's cost: tiles are kept, for any thread, up to a bound far
// above the applications a world has.
QImage SimApplication::tileIcon(const QColor &color, const QString &name) {
    // A tile takes 64 × 64 × 4 = 16384 bytes, so this bound has room for 64 of them.
    static SimPictureCache<QImage> tiles(1 << 20); // bytes
    // The key names both inputs of the drawing. The colour comes first as a plain number, so a bar
    // inside the name cannot make two keys equal.
    return tiles.picture(
        QStringLiteral("%1|%2").arg(color.rgba()).arg(name), [&] { return drawnTile(color, name); },
        [](const QImage &tile) { return tile.sizeInBytes(); });
}

QImage SimApplication::iconOf(const SimApplicationSpec &spec) {
    return spec.hasIcon ? tileIcon(colorOf(spec), spec.name) : QImage();
}

QColor SimApplication::colorOf(const SimApplicationSpec &spec) {
    if (spec.color.isValid())
        return spec.color;
    // The remainder is a hue from 0 to 359, the range fromHsv accepts: a hash of 1000 gives 280.
    // It is taken before the cast, so a large hash cannot overflow int.
    return QColor::fromHsv(int(qHash(spec.bundleID) % 360), 140, 200);
}

LYAXElement SimApplication::element() const {
    return SimAccessibility::applicationElementFor(pid_);
}

SimWindow &SimApplication::addWindow(const SimWindowSpec &spec) {
    // Held to the end, so no other thread holding the lock sees a window that has a number but is
    // not yet listed.
    auto guard = desktop_.lock();
    const quint32 number = desktop_.nextWindowNumber_++;
    auto window = std::make_unique<SimWindow>(desktop_, pid_, number, spec);
    // Taken before the move below empties the pointer; the window itself stays where it is, so the
    // reference remains valid.
    SimWindow &added = *window;
    desktop_.windows_[number] = std::move(window);
    windows_.push_back(number);
    // Comes after both registrations, so the window can already be found by its number and through
    // its application.
    desktop_.windowOpenedLocked(added, spec.everySpace, LYWindowEventCreated);
    return added;
}

void SimApplication::focus(SimWindow &window) {
    auto guard = desktop_.lock();
    desktop_.focusLocked(*this, window.number());
}

void SimApplication::clearFocus() {
    auto guard = desktop_.lock();
    // Window number 0 stands for no window, as in the initial focusedWindow_ and mainWindow_.
    desktop_.focusLocked(*this, 0);
}

void SimApplication::setFocusInsideWindow(bool on) {
    auto guard = desktop_.lock();
    focusInsideWindow_ = on;
}

void SimApplication::activate() {
    auto guard = desktop_.lock();
    desktop_.activateLocked(*this);
}

void SimApplication::setRefusesActivation(bool refuses) {
    auto guard = desktop_.lock();
    refusesActivation_ = refuses;
}

void SimApplication::setActivationDelay(double seconds) {
    auto guard = desktop_.lock();
    activationDelay_ = seconds;
}

void SimApplication::setActivationPolicy(LYActivationPolicy policy) {
    auto guard = desktop_.lock();
    activationPolicy_ = policy;
    // Raised even when the policy stays the same; no workspace notice is posted here.
    ++desktop_.applicationChanges_;
    desktop_.changedLocked();
}

void SimApplication::hide() {
    auto guard = desktop_.lock();
    desktop_.setHiddenLocked(*this, true);
}

void SimApplication::unhide() {
    auto guard = desktop_.lock();
    desktop_.setHiddenLocked(*this, false);
}

void SimApplication::finishLaunching() {
    auto guard = desktop_.lock();
    // Lets the launch finish once at most, and not after termination, so a repeated call posts no
    // second notice.
    if (finishedLaunching_ || terminated_)
        return;
    finishedLaunching_ = true;
    ++desktop_.applicationChanges_;
    desktop_.changedLocked();
    desktop_.postApplicationNoticeLocked(LYWorkspaceDidLaunchApplication, *this);
}

void SimApplication::quit() {
    auto guard = desktop_.lock();
    if (!terminated_)
        desktop_.terminateLocked(*this);
}

void SimApplication::keyDown(const InputEvent &event) {
    // The mask drops flag bits that are no modifiers, and the rest must be Command alone: ⇧⌘W does
    // nothing. Only the event is read, so no lock is needed yet.
    if (event.type != LYEventKeyDown || (event.flags & LYEventModifierMask) != LYEventFlagCommand)
        return;
    auto guard = desktop_.lock();
    if (terminated_)
        return;
    // ⌘Q in the Finder falls through to the second test, where its key code is not W, so nothing
    // happens. The key window is looked up afresh by number and may be null, and a minimized one
    // stays open.
    if (event.keyCode == LYKeyQ && !SimFinderDesktops::isFinder(bundleID_))
        desktop_.terminateLocked(*this);
    else if (SimWindow *key = desktop_.windowLocked(focusedWindow_);
             event.keyCode == LYKeyW && key && key->closeButton_ && !key->minimized_)
        key->close();
}

bool SimApplication::isHidden() const {
    auto guard = desktop_.lock();
    return hidden_;
}

bool SimApplication::isTerminated() const {
    auto guard = desktop_.lock();
    return terminated_;
}

void SimApplication::setLatency(double seconds) {
    auto guard = desktop_.lock();
    latency_ = seconds;
}

void SimApplication::setAttributeError(const QString &attribute, int error) {
    auto guard = desktop_.lock();
    // Zero removes the entry instead of storing it, so an attribute listed in the map has a real
    // error.
    if (error)
        attributeErrors_[attribute] = error;
    else
        attributeErrors_.remove(attribute);
}

void SimApplication::setMultipleReadSupported(bool supported) {
    auto guard = desktop_.lock();
    multipleReadSupported_ = supported;
}

void SimApplication::setEnhancedUserInterface(std::optional<bool> value) {
    auto guard = desktop_.lock();
    enhancedUserInterface_ = value;
}

std::optional<bool> SimApplication::enhancedUserInterface() const {
    auto guard = desktop_.lock();
    return enhancedUserInterface_;
}

int SimApplication::writeCount(const QString &attribute) const {
    auto guard = desktop_.lock();
    // An attribute never written counts as 0, and asking adds no entry.
    return writeCounts_.value(attribute);
}

// The caller must hold the desktop's lock, so that all fields describe the same moment.
LYRunningApplication SimApplication::recordLocked() const {
    LYRunningApplication record;
    record.pid = pid_;
    record.bundleIdentifier = bundleID_;
    record.localizedName = name_;
    record.bundlePath = path_;
    record.launchDate = launchDate_;
    record.activationPolicy = activationPolicy_;
    record.hidden = hidden_;
    record.finishedLaunching = finishedLaunching_;
    record.terminated = terminated_;
    // Derived on each call and not stored, so two applications can never both be recorded as
    // active.
    record.active = desktop_.frontmostLocked() == pid_;
    record.icon = icon_;
    return record;
}
