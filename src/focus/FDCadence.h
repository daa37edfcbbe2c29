#pragma once

#include <optional>

// How often the dimmer's maintenance timer fires, and when a timer tick may
// skip the snapshot read. Pure decisions over facts the controller gathers;
// times are seconds of uptime.

inline constexpr double kFDFastInterval = 0.15;  // anything moves
inline constexpr double kFDSteadyInterval = 0.5; // a verified picture with working events, or paused
inline constexpr double kFDIdleInterval = 2.0;   // disabled and idle
// The fast cadence lasts this long after an event or a refresh request.
inline constexpr double kFDFastWindow = 0.5;

struct FDCadenceFacts {
    bool enabled = false;
    // A panel in transition, a mouse button held, a read in flight or the overlay hold.
    bool busy = false;
    // Something changed and is not read yet, or a fast window is open.
    bool hot = false;
    // Not paused (or within the fast second after a resume).
    bool usable = false;
    // The window-server events are active and receiving.
    bool reliable = false;
    // The last render finished with every panel idle.
    bool steady = false;
    double lastSnapshotAt = 0; // 0: none yet
};

struct FDCadence {
    double interval = kFDFastInterval;
    // Uptime by which the timer must fire at the latest: a steady picture is
    // re-read at least every 2 seconds.
    std::optional<double> fireBy{};

    bool operator==(const FDCadence &) const = default;
};

FDCadence FDChooseCadence(const FDCadenceFacts &facts);

// Tolerance of a timer of this interval.
double FDTimerTolerance(double interval);
// Seconds from now to the first firing of a new timer: slow timers keep the
// phase of `epoch` (at least 1 ms from now), fast ones fire one interval on.
double FDFirstFiring(double interval, double now, double epoch);

struct FDIdleFacts {
    bool buttonDown = false;
    double steadyPlanStartedAt = 0; // 0: no steady picture
    bool reliable = false;
    bool dirty = false;
    double lastSnapshotAt = 0;
    double secondsSinceKeyDown = 0;
    double now = 0;
};

// Whether a timer tick may skip the read: never with a button held or
// without a steady picture; with working events while nothing is dirty and
// the last read is under 2 seconds old; without them, while the keyboard
// has been idle over a second and the steady picture is under 0.4 s old.
bool FDDefersIdle(const FDIdleFacts &facts);

// How long an observed refresh waits after the previous one.
double FDRefreshDelay(bool buttonDown, bool urgent);
