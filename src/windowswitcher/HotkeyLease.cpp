/*
 * Translates between the lease as Qt values and the property-list functions of HotkeyLeaseFile,
 * and adds the steps of the owner's side: creating a lease, launching its guardian, restoring,
 * removing and sweeping. A lease must be created before the hot keys are switched off, since it
 * records their states at that moment, and must be on disk before the guardian starts, which reads
 * it at once. Maps are turned into trees before they are examined, so both processes judge a lease
 * by the same code. The state lives in the files, not here.
 */
#include "windowswitcher/HotkeyLease.h"

#include "base/LYJsonFile.h"
#include "base/LYPaths.h"
#include "base/LYPropertyListValues.h"
#include "platform/Platform.h"
#include "platform/SymbolicHotKeys.h"
#include "windowswitcher/LYHotkeyGuardian.h"

#include <QDir>
#include <QFile>

namespace {

std::string pathBytes(const QString &path) {
    return QFile::encodeName(path).toStdString();
}

// Adds to the list and never clears it, so one list can gather the paths of several calls.
void noteUnlocked(bool unlocked, const QString &path, QStringList *paths) {
    if (unlocked && paths)
        paths->append(path);
}

// The id alone would not do, since the system may give a dead owner's id to a new process; the
// start stamp tells them apart. A lease without a usable owner counts as dead.
bool ownerAlive(plist_t lease) {
    const std::optional<int32_t> owner = WHOwnerIn(lease);
    return owner && WHStampMatchesIn(lease, *owner, LYPlatform().processes());
}

} // namespace

std::optional<QVariantMap> WHRead(const QString &path) {
    const LYPropertyListTree lease = WHReadFile(pathBytes(path));
    if (!lease)
        return std::nullopt;
    return LYPropertyListDictionaryValues(lease.get());
}

bool WHWrite(const QString &path, const QVariantMap &dictionary, QStringList *unlocked) {
    const LYPropertyListTree tree = LYPropertyListOfDictionary(dictionary);
    bool withoutLock = false;
    // When the dictionary cannot be converted, no file is touched and no lock is tried, so
    // `unlocked` stays as it was.
    const bool written = tree && WHWriteFile(pathBytes(path), tree.get(), &withoutLock);
    noteUnlocked(withoutLock, path, unlocked);
    return written;
}

bool WHRestore(const QVariantMap &lease) {
    const LYPropertyListTree tree = LYPropertyListOfDictionary(lease);
    return tree && WHRestoreFrom(tree.get(), LYPlatform().symbolicHotKeys());
}

// The lease goes first: a guardian that finds it missing takes it as released, and deletes the
// ready file too. Whichever side comes second finds that file gone, which does no harm.
void WHRemoveLease(const QString &leasePath, QStringList *unlocked) {
    bool withoutLock = false;
    WHRemoveFile(pathBytes(leasePath), &withoutLock);
    noteUnlocked(withoutLock, leasePath, unlocked);
    QFile::remove(WHReadyPath(leasePath));
}

void WHSweepStaleLeases(QStringList *unlocked) {
    const QString folder = LYDataFolder();
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (!name.startsWith(WHLeasePrefix) || !name.endsWith(QLatin1String(".plist")))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        const LYPropertyListTree lease = WHReadFile(pathBytes(path));
        // An unreadable file is left where it is: it names no owner and holds no states to give
        // back.
        if (!lease || ownerAlive(lease.get()))
            continue;
        // A restored lease is only deleted. Applying it again could undo a change made to the hot
        // keys since. Any other phase, even a missing one, goes through the restore, and the lease
        // stays when that fails.
        if (WHTextIn(lease.get(), "phase") == WHPhaseRestoredText ||
            WHRestoreFrom(lease.get(), LYPlatform().symbolicHotKeys()))
            WHRemoveLease(path, unlocked);
    }
}

bool WHCreateLease(QString *leasePath, QVariantMap *lease) {
    SymbolicHotKeys &hotKeys = LYPlatform().symbolicHotKeys();
    if (!hotKeys.available())
        return false;
    Processes &processes = LYPlatform().processes();
    const int32_t pid = processes.processID();
    // The token is new for each lease, so a guardian can tell the lease it watches from a later
    // one at the same path. "original" must hold the states from before the switch-off: read
    // afterwards, they would record "off" as the state to return to.
    const QVariantMap made{
        {QStringLiteral("owner"), qint64(pid)},
        {QStringLiteral("stamp"), QString::fromStdString(processes.startStamp(pid).value_or(""))},
        {QStringLiteral("token"), LYNewUUIDString()},
        {QStringLiteral("phase"), WHPhaseArmed},
        {QStringLiteral("original"),
         QVariantMap{{QStringLiteral("1"), hotKeys.isEnabled(LYSymbolicHotKeyCommandTab)},
                     {QStringLiteral("2"), hotKeys.isEnabled(LYSymbolicHotKeyCommandShiftTab)}}},
    };
    const QString path = LYDataFile(WHLeasePrefix + LYNewUUIDString() + QStringLiteral(".plist"));
    // Both results are set only after the write succeeded, so on false the caller's values are
    // unchanged. Neither pointer may be null.
    if (!WHWrite(path, made))
        return false;
    *leasePath = path;
    *lease = made;
    return true;
}

QString WHReadyPath(const QString &leasePath) {
    return leasePath + QString::fromUtf8(WHReadySuffix);
}

bool WHOwnerAlive(const QVariantMap &lease) {
    const LYPropertyListTree tree = LYPropertyListOfDictionary(lease);
    return tree && ownerAlive(tree.get());
}

QString WHToken(const QVariantMap &lease) {
    const LYPropertyListTree tree = LYPropertyListOfDictionary(lease);
    return tree ? QString::fromStdString(WHTextIn(tree.get(), "token")) : QString("");
}

std::vector<std::string> WHGuardianArguments(const QString &leasePath, int32_t ownerPID) {
    return {WHGuardianOption, pathBytes(leasePath), std::to_string(ownerPID)};
}

// The guardian compares its parent's id with the owner id given here and exits with 3 when they
// differ, so it has to be a direct child, not started through another process.
std::unique_ptr<LYChildProcess> WHLaunchGuardian(const QString &leasePath) {
    Processes &processes = LYPlatform().processes();
    return processes.spawn(processes.executablePath(), WHGuardianArguments(leasePath, processes.processID()));
}
