#pragma once

#include "platform/HotKeys.h"
#include "windowswitcher/WHChords.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class LYChildProcess;
class WHModifierMonitor;

// The switcher's triggers registered as global hot keys ("LYWK", on the event
// dispatcher), so that they keep working while secure input blinds the event
// tap. When a trigger is exactly Command-Tab or Command-Shift-Tab, the system's
// own hot keys for them are switched off first, and only once a guardian
// process watches over a lease that records them (HotkeyLease.h), so that they
// come back even if the program dies. A thread of its own time-stamps
// modifier releases, so a press handled late on main still knows whether the
// user had already let go.
//
// The owner calls configure on every change and health tick, ownsKey for the
// tap's keys, and stop when it stops; releasing the instance gives nothing
// back by itself. A failed plan is tried again no sooner than 5 s after it
// began, later after repeated failures, and each failure is logged once until
// the outcome changes. Main thread; the blocks are called on main.
class LYWindowHotkeys {
  public:
    static constexpr double RetryDelay = 5;         // a failed plan again no sooner
    static constexpr double LongestRetryDelay = 60; // the back-off's ceiling
    static constexpr double CheckInterval = 0.05;   // ready-file checks and registration passes
    static constexpr int ReadyChecks = 31;
    static constexpr int RegistrationPasses = 7;
    static constexpr int OldGuardianChecks = 20; // the wait for a released guardian to end

    LYWindowHotkeys();
    virtual ~LYWindowHotkeys();
    LYWindowHotkeys(const LYWindowHotkeys &) = delete;
    LYWindowHotkeys &operator=(const LYWindowHotkeys &) = delete;

    // Registers the triggers of settings while available and enabled,
    // withdraws them otherwise. The first call gives back what a crashed run
    // left switched off, whatever it plans.
    virtual void configure(const QJsonObject &settings, bool available);
    // A registered hot key handles this key with these flags (masked with
    // 0x9E0000), so the tap passes it on.
    virtual bool ownsKey(quint16 keyCode, quint64 flags) const;
    // Withdraws everything and gives the system's hot keys back.
    virtual void stop();

    // A registered trigger (or its Shift reverse) was pressed: the scope
    // ("all" or "current"), the step, and whether its modifiers were already up.
    std::function<void(const QString &scope, int step, bool released)> onPress;
    // The modifiers changed (event flags masked with 0x9E0000).
    std::function<void(quint64 flags)> onModifiers;
    std::function<void(const QString &line)> onDiagnostic;

  private:
    bool replanNeeded(const WHPlan &plan);
    void awaitOldGuardian(quint64 generation, int check);
    void acquireLease(quint64 generation, int attempt);
    bool armLease();
    void switchSystemHotKeysOff(quint64 generation);
    void registerDesired(quint64 generation, int attempt);
    bool installHandler();
    bool releaseLease();
    void sweepStaleLeases() const;
    void logUnlocked(QStringList leases) const;
    void clearRegistrations();
    void startMonitor();
    void stopMonitor();
    LYOSStatus handleHotKey(const LYHotKeyEvent &event);
    void pressed(quint32 id, double timestamp);
    bool guardianRunning() const;
    // Runs step on main after CheckInterval, unless the plan changed or this is gone.
    void later(quint64 generation, std::function<void(LYWindowHotkeys &)> step);
    void planSucceeded(const QString &line);
    void planFailed(const QString &line);
    void log(const QString &line) const;
    void logState(const QString &line);

    std::map<quint32, WHChord> entries_;
    std::map<quint32, HotKeys::HotKeyRef> references_;
    HotKeys::HandlerRef handler_ = 0;
    std::optional<WHPlan> desired_;
    WHPlan lastPlan_; // the plan last asked for, also once desired_ was cleared
    quint64 generation_ = 0;
    quint32 nextID_ = 1;
    QString journalPath_;
    QVariantMap journal_;
    std::unique_ptr<LYChildProcess> guardian_;
    std::unique_ptr<LYChildProcess> releasedGuardian_; // ends by itself once its lease is gone
    bool startingLease_ = false;
    bool swept_ = false;
    double retryAfter_ = 0;
    double planStarted_ = 0;
    int failures_ = 0;      // failed plans in a row
    QString lastStateLine_; // the outcome last logged
    std::shared_ptr<WHModifierMonitor> monitor_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
