#pragma once

// The dimmer's memory of what the system announced about the session: a
// lock notice not yet confirmed by the session itself, the sleep latch, and
// the fast second after a resume. The session dictionary always has the last
// word, but only half a second after a lock notice (a lagging dictionary
// that still reads unlocked does not count), and never while the machine
// sleeps. A wake notice that got lost is made up for by a gap of more than
// 5 s between two reconciliations, measured on the clock that runs through
// suspend. Main thread.
struct FDSessionLatches {
    static constexpr double kLockWindow = 0.5;
    static constexpr double kLostWakeGap = 5;
    static constexpr double kResumeFast = 1;

    bool sleeping = false;
    bool screenLockHint = false;
    double screenLockAnnouncedAt = 0; // uptime
    double resumeFastUntil = 0;       // uptime
    double lastTickTime = 0;          // suspend-aware clock; 0 = never

    struct Reconciled {
        bool usable = false;     // the session is usable now and the machine awake
        bool sleepEnded = false; // the gap rule released the sleep latch
    };
    // With whether the session dictionary reads usable.
    Reconciled reconcile(bool ready, double uptime, double suspendAwareNow);

    void lockAnnounced(double uptime);
    // Will-sleep (sleep) or the session resigning the console.
    void paused(bool sleep);
    // Wake, unlock or the session back on the console.
    void resumed(double uptime);
};
