/*
 * Registers the planned chords as system hot keys and reports each press together with whether its
 * modifiers are already up. A plan that clashes with the system's own keys first waits for the old
 * guardian, writes a lease, launches a guardian process and waits for its ready mark; then the
 * system keys go off and the chords are registered. The waits are delayed calls on main that carry
 * a generation, so a replan or stop() cancels them. A plan that fails gives its lease back and
 * waits for a later configure() after the back-off.
 */
#include "windowswitcher/LYWindowHotkeys.h"

#include "base/Dispatch.h"
#include "base/LYAssertMain.h"
#include "platform/EventTap.h"
#include "platform/Platform.h"
#include "platform/Processes.h"
#include "platform/Session.h"
#include "platform/SymbolicHotKeys.h"
#include "windowswitcher/HotkeyLease.h"
#include "windowswitcher/WHModifierMonitor.h"
#include "windowswitcher/WSKeys.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 Signature = LYFourCharCode("LYWK");

QString hex(quint64 value) {
    return QStringLiteral("0x") + QString::number(value, 16);
}

} // namespace

LYWindowHotkeys::LYWindowHotkeys() = default;

// The owner gives everything back with stop; what stays here must not call
// into a released instance.
LYWindowHotkeys::~LYWindowHotkeys() {
    // The handler captures this without a guard, so it has to go before the object does. The
    // monitor's callback and the delayed steps test alive_ instead.
    if (handler_)
        LYPlatform().hotKeys().removeHandler(handler_);
    stopMonitor();
}

// ---- Planning

void LYWindowHotkeys::configure(const QJsonObject &settings, bool available) {
    LYAssertMain("Hotkeys are serialized on main");
    if (!swept_) {
        // A crashed run's lease is given back now, even when nothing will be
        // planned again: Command-Tab must never stay off for good.
        swept_ = true;
        sweepStaleLeases();
    }
    // Switched off or unavailable becomes an empty plan, which takes the same path below and so
    // gives back whatever is held.
    const WHPlan plan = available && settings.value("enabled").toBool() ? WHChords(settings) : WHPlan();
    if (!replanNeeded(plan))
        return;
    // lastPlan_ outlives stop() and a failed release, which both reset desired_, so asking for the
    // same plan again keeps its count of failures.
    if (plan != lastPlan_) {
        // A new plan starts afresh: no back-off, and its outcome is logged.
        lastPlan_ = plan;
        failures_ = 0;
        lastStateLine_.clear();
    }
    planStarted_ = LYUptime();
    // The earliest retry is counted from the start of the plan, not from its failure; planFailed()
    // may move it further out.
    retryAfter_ = planStarted_ + RetryDelay;
    // Cancels the old plan's delayed steps before its registrations and lease are taken down.
    ++generation_;
    startingLease_ = false;
    clearRegistrations();
    // Nothing new is armed while the old restore is failing. With desired_ reset, the next
    // configure() counts as a change and tries the release again.
    if (!releaseLease()) {
        desired_.reset();
        return;
    }
    desired_ = plan;
    if (plan.isEmpty())
        return;
    // Runs before the chords are registered, so a modifier let go right after the first press is
    // already being watched for.
    startMonitor();
    if (WHNativeNeeded(plan))
        awaitOldGuardian(generation_, 0);
    else
        registerDesired(generation_, 0);
}

bool LYWindowHotkeys::replanNeeded(const WHPlan &plan) {
    if (desired_ != plan)
        return true;
    // While a lease is starting, acquireLease() watches the guardian itself. Later, a dead
    // guardian means that nobody would restore the system's keys after a crash.
    const bool guardianLost = !journalPath_.isEmpty() && !startingLease_ && !guardianRunning();
    // Covers a plan that ended with no chord registered: the first configure() after retryAfter_
    // takes it up again.
    const bool retryDue = !plan.isEmpty() && entries_.empty() && !startingLease_ && LYUptime() > retryAfter_;
    if (guardianLost)
        logState(QStringLiteral("恢复守护进程已停止，先恢复系统快捷键再重新接管"));
    return guardianLost || retryDue;
}

bool LYWindowHotkeys::ownsKey(quint16 keyCode, quint64 flags) const {
    const QString signature = WHSignature(keyCode, flags);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto &entry) { return entry.second.signature == signature; });
}

void LYWindowHotkeys::stop() {
    // Comes first, so that no delayed step can arm a lease or register a chord after the stop.
    ++generation_;
    // Makes the next configure() plan again even when the settings are the same.
    desired_.reset();
    startingLease_ = false;
    clearRegistrations();
    releaseLease();
    if (handler_)
        LYPlatform().hotKeys().removeHandler(handler_);
    handler_ = 0;
    stopMonitor();
}

// ---- Taking over the system's hot keys

// A guardian released with an earlier lease ends within a watch turn; the new
// lease waits for it, bounded, so two guardians never overlap.
void LYWindowHotkeys::awaitOldGuardian(quint64 generation, int check) {
    if (releasedGuardian_ && releasedGuardian_->isRunning() && check < OldGuardianChecks) {
        later(generation,
              [generation, check](LYWindowHotkeys &self) { self.awaitOldGuardian(generation, check + 1); });
        return;
    }
    // Also reached with the old guardian still running, once the checks are used up.
    releasedGuardian_.reset();
    acquireLease(generation, 0);
}

void LYWindowHotkeys::acquireLease(quint64 generation, int attempt) {
    if (generation != generation_)
        return;
    // The first call arms the lease; repeats find startingLease_ set and just look for the mark,
    // so one wait launches one guardian.
    if (!startingLease_ && !armLease())
        return;
    const std::optional<QVariantMap> ready = WHRead(WHReadyPath(journalPath_));
    // The token ties the mark to this lease, so one left by another lease does not count. The
    // guardian must also still be running, because the system's keys go off next.
    if (ready && WHToken(*ready) == WHToken(journal_) && guardianRunning()) {
        startingLease_ = false;
        switchSystemHotKeysOff(generation);
        return;
    }
    // Attempts count from 0: if ReadyChecks were 3, attempts 0, 1 and 2 would look for the mark,
    // with two waits between them. A dead guardian ends the wait early.
    if (attempt >= ReadyChecks - 1 || !guardianRunning()) {
        startingLease_ = false;
        releaseLease();
        planFailed(QStringLiteral("快捷键恢复守护进程未就绪，保留系统原生快捷键"));
        return;
    }
    later(generation,
          [generation, attempt](LYWindowHotkeys &self) { self.acquireLease(generation, attempt + 1); });
}

// Writes the lease and launches its guardian; false when that failed.
bool LYWindowHotkeys::armLease() {
    if (!LYPlatform().symbolicHotKeys().available()) {
        planFailed(QStringLiteral("系统保留快捷键接口不可用，继续使用原有监听"));
        return false;
    }
    // Done before the new lease is created, so the sweep cannot come across it.
    sweepStaleLeases();
    if (!WHCreateLease(&journalPath_, &journal_)) {
        // An empty path is how releaseLease() and replanNeeded() recognize that no lease is held.
        journalPath_.clear();
        journal_.clear();
        planFailed(QString());
        return false;
    }
    guardian_ = WHLaunchGuardian(journalPath_);
    if (!guardian_) {
        // The lease is already written at this point and has to be taken back, although no system
        // key has been switched off yet.
        releaseLease();
        planFailed(QStringLiteral("无法启动快捷键恢复守护进程，未接管系统快捷键"));
        return false;
    }
    startingLease_ = true;
    return true;
}

// Both are switched off whichever of the two the plan holds, and read back: a
// hot key still on is a failed arming, never a take-over.
void LYWindowHotkeys::switchSystemHotKeysOff(quint64 generation) {
    SymbolicHotKeys &system = LYPlatform().symbolicHotKeys();
    // Reached once the guardian has reported ready, so from the first key switched off there is a
    // process that can restore it.
    system.setEnabled(LYSymbolicHotKeyCommandTab, false);
    system.setEnabled(LYSymbolicHotKeyCommandShiftTab, false);
    if (system.isEnabled(LYSymbolicHotKeyCommandTab) || system.isEnabled(LYSymbolicHotKeyCommandShiftTab)) {
        releaseLease();
        planFailed(QStringLiteral("系统快捷键未能关闭，已恢复原生快捷键，保留监听作为备用"));
        return;
    }
    registerDesired(generation, 0);
}

bool LYWindowHotkeys::releaseLease() {
    // Holding no lease counts as restored, so plans that never needed one can call this too.
    if (journalPath_.isEmpty())
        return true;
    QVariantMap restore = journal_;
    // Written before the restore is tried, so a crash between the two leaves the intent on disk.
    restore.insert(QStringLiteral("phase"), WHPhaseRestore);
    QStringList unlocked;
    WHWrite(journalPath_, restore, &unlocked); // the guardian retries from this when the restore below fails
    const bool restored = WHRestore(restore);
    if (restored)
        WHRemoveLease(journalPath_, &unlocked);
    logUnlocked(unlocked);
    if (!restored) {
        logState(QStringLiteral("系统快捷键恢复正在由独立守护进程重试"));
        // The path, the journal and the guardian are kept, so the next call tries the same restore
        // again.
        return false;
    }
    journalPath_.clear();
    journal_.clear();
    // Handed over for awaitOldGuardian(), which has to know when this process has ended.
    releasedGuardian_ = std::move(guardian_);
    return true;
}

void LYWindowHotkeys::sweepStaleLeases() const {
    QStringList unlocked;
    WHSweepStaleLeases(&unlocked);
    logUnlocked(unlocked);
}

// The process that kept the lock (a guardian stopped inside its mark, say)
// may leave a lease behind for a later start's sweep.
void LYWindowHotkeys::logUnlocked(QStringList leases) const {
    // Writing and removing the same lease can each report it, and one line is enough.
    leases.removeDuplicates();
    for (const QString &lease : leases)
        log(QStringLiteral("快捷键租约“%1”的锁被另一进程占用超过 %2 秒，已不等锁继续")
                .arg(lease, QString::number(WHLockWait)));
}

bool LYWindowHotkeys::guardianRunning() const {
    return guardian_ && guardian_->isRunning();
}

// ---- Registration

void LYWindowHotkeys::registerDesired(quint64 generation, int attempt) {
    if (generation != generation_ || !desired_)
        return;
    if (!installHandler()) {
        // For a plan that needed no lease this does nothing; otherwise the system's keys come
        // back.
        releaseLease();
        planFailed(QString());
        return;
    }
    HotKeys &hotKeys = LYPlatform().hotKeys();
    QStringList failures;
    for (const WHChord &chord : *desired_) {
        // A later pass tries just the chords that failed before; those already registered keep
        // their entry.
        if (ownsKey(quint16(chord.key), chord.flags))
            continue;
        // Each try takes a new number, so a late press from a removed registration finds no entry
        // instead of being taken for another chord.
        const quint32 id = nextID_++;
        HotKeys::HotKeyRef ref = 0;
        const LYOSStatus status =
            hotKeys.registerHotKey(quint32(chord.key), LYCarbonModifiersForEventFlags(chord.flags),
                                   {Signature, id}, LYHotKeyTarget::Dispatcher, 0, &ref);
        // Success without a reference counts as a failure, since there would be nothing to
        // unregister later.
        if (status == LYNoErr && ref != 0) {
            entries_[id] = chord;
            references_[id] = ref;
        } else {
            failures.append(
                QStringLiteral("键%1 修饰%2 状态%3").arg(chord.key).arg(hex(chord.flags)).arg(status));
        }
    }
    if (failures.isEmpty()) {
        planSucceeded(
            QStringLiteral("系统热键注册完成：%1组，独立松键确认与崩溃恢复已就绪").arg(entries_.size()));
    } else if (attempt >= RegistrationPasses - 1) {
        // All or nothing: one chord still refused in the last pass gives up the others as well, so
        // the system's keys are not left off for half a plan.
        clearRegistrations();
        releaseLease();
        planFailed(QStringLiteral("系统热键注册未完成（%1），已恢复原生快捷键，保留监听作为备用")
                       .arg(failures.join(QStringLiteral("；"))));
    } else {
        later(generation, [generation, attempt](LYWindowHotkeys &self) {
            self.registerDesired(generation, attempt + 1);
        });
    }
}

bool LYWindowHotkeys::installHandler() {
    // Installed once and kept across replans; stop() or the destructor removes it.
    if (handler_)
        return true;
    const LYOSStatus status = LYPlatform().hotKeys().installHandler(
        LYHotKeyTarget::Dispatcher, {{LYKeyboardEventClass, LYHotKeyPressedKind}},
        [this](const LYHotKeyEvent &event) { return handleHotKey(event); }, &handler_);
    if (status == LYNoErr && handler_ != 0)
        return true;
    // Zero stands for no handler, so the next registration installs afresh and stop() has nothing
    // to remove.
    handler_ = 0;
    return false;
}

void LYWindowHotkeys::clearRegistrations() {
    HotKeys &hotKeys = LYPlatform().hotKeys();
    for (const auto &[id, ref] : references_)
        hotKeys.unregisterHotKey(ref);
    // Both maps are keyed by the same id and filled together, so they are emptied together.
    references_.clear();
    entries_.clear();
}

// ---- Presses

LYOSStatus LYWindowHotkeys::handleHotKey(const LYHotKeyEvent &event) {
    // Answering not handled lets the event go on to other handlers.
    if (!event.hotKeyID || event.hotKeyID->signature != Signature || !entries_.contains(event.hotKeyID->id))
        return LYEventNotHandledErr;
    pressed(event.hotKeyID->id, event.timeSeconds);
    return LYNoErr;
}

// Released when a required modifier other than Shift is up now, or the
// modifier thread saw one go up after the press.
void LYWindowHotkeys::pressed(quint32 id, double timestamp) {
    // A copy, because onPress may lead to a replan or a stop that clears entries_ while the chord
    // is still in use.
    const WHChord chord = entries_.at(id);
    const quint64 current = LYPlatform().eventTap().combinedSessionFlags() & WSModifierMask;
    // For Command-Shift-Tab with Shift up and Command held, no bit is left and the press still
    // waits; with Command up, its bit remains and the press counts as released. The monitor adds
    // the case where a modifier went up and is down again by now.
    const bool released = (chord.flags & ~current & ~LYEventFlagShift) != 0 ||
                          (monitor_ && monitor_->releasedAfter(chord.flags, timestamp));
    log(QStringLiteral("系统热键接管：%1，%2，松键%3，安全输入%4")
            .arg(chord.scope, chord.step < 0 ? QStringLiteral("反向") : QStringLiteral("正向"),
                 released ? QStringLiteral("已确认") : QStringLiteral("等待"),
                 LYPlatform().session().secureEventInputEnabled() ? QStringLiteral("1")
                                                                  : QStringLiteral("0")));
    if (onPress)
        onPress(chord.scope, chord.step, released);
}

// ---- The modifier thread

void LYWindowHotkeys::startMonitor() {
    if (monitor_)
        return;
    // The flags are read when the callback runs, so a late call reports the present state and not
    // the one that caused it.
    monitor_ = WHModifierMonitor::start([this, alive = std::weak_ptr(alive_)] {
        if (!alive.expired() && onModifiers)
            onModifiers(LYPlatform().eventTap().combinedSessionFlags() & WSModifierMask);
    });
}

void LYWindowHotkeys::stopMonitor() {
    if (monitor_)
        monitor_->stop();
    monitor_.reset();
}

// ---- Helpers

void LYWindowHotkeys::later(quint64 generation, std::function<void(LYWindowHotkeys &)> step) {
    LYMainAfter(CheckInterval, [this, alive = std::weak_ptr(alive_), generation, step = std::move(step)] {
        // alive is tested first because generation_ belongs to the object; the generation then
        // drops steps of a plan that was replaced or stopped.
        if (!alive.expired() && generation == generation_)
            step(*this);
    });
}

void LYWindowHotkeys::planSucceeded(const QString &line) {
    failures_ = 0;
    logState(line);
}

// Each failure in a row doubles the wait before the plan is tried again.
void LYWindowHotkeys::planFailed(const QString &line) {
    ++failures_;
    // The first failure waits RetryDelay, the second twice and the third four times as long, up to
    // LongestRetryDelay. The wait runs from the plan's start, and the maximum below keeps it from
    // shortening a later retry time.
    const double delay = std::min(RetryDelay * std::pow(2.0, failures_ - 1), LongestRetryDelay);
    retryAfter_ = std::max(retryAfter_, planStarted_ + delay);
    if (!line.isEmpty())
        logState(line);
}

void LYWindowHotkeys::log(const QString &line) const {
    if (onDiagnostic)
        onDiagnostic(line);
}

// An outcome is logged when it differs from the one logged before.
void LYWindowHotkeys::logState(const QString &line) {
    if (line == lastStateLine_)
        return;
    // Just the latest line is kept: outcomes A, A, B, A are logged as A, B, A. configure() clears
    // it for a new plan, so that plan's outcome is logged even when the wording is the same.
    lastStateLine_ = line;
    log(line);
}
