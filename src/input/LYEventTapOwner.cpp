/*
 * Builds, re-enables, swaps and tears down the event tap as a pair of port and run loop source.
 * Both new taps and replacements come from the same build step, and all teardown of a kept tap
 * goes through one release step, so the two halves are handled together.
 */
#include "input/LYEventTapOwner.h"

// Ties the number in the header to the event names: a change to only one of them stops the build.
static_assert(LYEventTapOwner::EventMask ==
              (LYEventMaskBit(LYEventLeftMouseDown) | LYEventMaskBit(LYEventLeftMouseUp) |
               LYEventMaskBit(LYEventRightMouseDown) | LYEventMaskBit(LYEventRightMouseUp) |
               LYEventMaskBit(LYEventKeyDown) | LYEventMaskBit(LYEventKeyUp) |
               LYEventMaskBit(LYEventFlagsChanged) | LYEventMaskBit(LYEventScrollWheel) |
               LYEventMaskBit(LYEventOtherMouseDown) | LYEventMaskBit(LYEventOtherMouseUp)));

LYEventTapOwner::LYEventTapOwner(EventTap &service, LYEventTapCallback callback)
    : service_(service), callback_(std::move(callback)) {}

LYEventTapOwner::~LYEventTapOwner() {
    remove();
}

bool LYEventTapOwner::ready() const {
    return port_ && port_->isValid() && port_->isEnabled();
}

LYEventTapOwner::Tap LYEventTapOwner::build() const {
    Tap tap;
    tap.port = service_.createTap(LYEventTapLocation::Session, LYEventTapPlacement::HeadInsert,
                                  LYEventTapOptions::Default, EventMask, callback_);
    if (!tap.port)
        return {};
    tap.source = tap.port->createRunLoopSource(0);
    if (!tap.source) {
        tap.port->invalidate();
        return {};
    }
    // The source joins the loop before the tap is enabled, so events have somewhere to arrive from
    // the start.
    tap.source->addToMainLoop();
    tap.port->setEnabled(true);
    return tap;
}

// Takes the tap by value, so both objects end with this call. An empty tap is a no-op.
void LYEventTapOwner::release(Tap tap) {
    if (tap.source)
        tap.source->removeFromMainLoop();
    tap.source.reset();
    if (tap.port) {
        tap.port->setEnabled(false);
        tap.port->invalidate();
    }
}

void LYEventTapOwner::ensure() {
    if (port_ && !port_->isValid())
        remove();
    if (port_ && !port_->isEnabled())
        port_->setEnabled(true);
    // Enabling may not take effect, so the state is read again; a tap that stays disabled is
    // dropped and rebuilt below.
    if (port_ && !port_->isEnabled())
        remove();
    if (port_)
        return;
    // A tap whose source cannot be made is given up at once, so a tap without
    // a source on the loop never counts as present.
    Tap tap = build();
    port_ = std::move(tap.port);
    source_ = std::move(tap.source);
}

bool LYEventTapOwner::replace() {
    Tap fresh = build();
    if (!fresh.port)
        return false;
    if (!fresh.port->isEnabled()) {
        release(std::move(fresh));
        return false;
    }
    // The new tap is already enabled here, so both run briefly until the old one is released.
    Tap old{std::move(port_), std::move(source_)};
    port_ = std::move(fresh.port);
    source_ = std::move(fresh.source);
    release(std::move(old));
    return true;
}

void LYEventTapOwner::remove() {
    release({std::move(port_), std::move(source_)});
}
