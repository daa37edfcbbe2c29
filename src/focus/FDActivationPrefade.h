#pragma once

#include "focus/FDWindowRow.h"

#include <optional>

class FDDimPanel;

// The uniform pre-fade before an announced activation: when the activated
// window will completely cover the window lit now, the whole display is
// first veiled at exactly the darkness shown, so that the switch shows no
// bright hole; the hand-off that follows the activation then reveals only
// the new window. Without an activation within 0.5 s the veil cross-fades
// back in 0.32 s. Main thread.

// The target is a different opaque normal window whose frame contains the
// lit window's.
bool FDContainingDestination(const std::optional<FDWindowRow> &source,
                             const std::optional<FDWindowRow> &target);

// Prepares one panel for the target at strength; nothing when the panel is
// not a steady, verified underlay lighting a window the target contains, or
// has no visible veil to raise. True when it prepared.
bool FDPrepareUniformTarget(FDDimPanel *panel, const FDWindowRow &target, double strength);
