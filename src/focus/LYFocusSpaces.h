#pragma once

#include "focus/FDScreenContext.h"

#include <QList>
#include <QVariant>
#include <optional>

// The focus dimmer's only window onto the system's Spaces: planning contexts
// per display and Space, the windows of a Space, the Spaces of a window. It
// never guesses: an answer that is malformed, incomplete or ambiguous gives
// no answer at all, and the dimmer then dims nothing rather than the wrong
// Space. It keeps no state and asks the window server afresh on every call.
// Main thread.
class LYFocusSpaces {
  public:
    // Whether the window server's Spaces interface exists; without it the
    // dimmer pauses.
    bool available() const;
    // A context per display and Space, with its windows: displays in the
    // descriptors' order, a display's Spaces in the system's order.
    std::optional<QList<FDScreenContext>>
    contextsForScreens(const QList<FDScreenDescriptor> &descriptors) const;
    // The Space's window numbers in the window server's order.
    std::optional<QList<quint32>> windowIDsForSpace(quint64 space) const;
    // The Spaces of a window; empty on any failure.
    QList<quint64> spacesForWindow(quint32 window) const;
    // Pins one of this process's click-through panels to exactly one Space;
    // true when afterwards it belongs to that Space alone. Refuses any other
    // window, and panels that join every Space or follow the active one.
    bool bindUnderlay(quint32 panel, quint64 space) const;
};

// A Space id or window number: a number, not a Boolean, integral and above 0.
std::optional<quint64> FSPositiveID(const QVariant &value);

// The contexts of the descriptors in a raw topology, without their windows:
// nothing when the topology is not a list of at most 32 displays, when a
// descriptor's display is not in it (an entry "Main" stands for the only
// display of a single-display topology), when a display's current Space or
// one of its 1 to 128 Spaces is malformed, when a Space appears twice, or
// when none of a display's desktops and full-screen Spaces (other types are
// skipped) is its current one.
std::optional<QList<FDScreenContext>> FSContexts(const QList<FDScreenDescriptor> &descriptors,
                                                 const QVariant &topology);
