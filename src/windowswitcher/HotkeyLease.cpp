#include "windowswitcher/HotkeyLease.h"

#include "base/LYJsonFile.h"
#include "base/LYPaths.h"
#include "base/QLNumber.h"
#include "platform/Platform.h"
#include "platform/PropertyLists.h"
#include "platform/SymbolicHotKeys.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 WHReadLimit = 16384;
constexpr int WHHotKeys[] = {LYSymbolicHotKeyCommandTab, LYSymbolicHotKeyCommandShiftTab};

// The last path component and what stands before it, as a path is split into
// folder and name: trailing slashes do not count as a component.
std::pair<QString, QString> folderAndName(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), path};
    return {slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

void removeLeaseFiles(const QString &leasePath) {
    QFile::remove(leasePath);
    QFile::remove(WHReadyPath(leasePath));
}

} // namespace

std::optional<QVariantMap> WHRead(const QString &path) {
    return LYPlatform().propertyLists().readOwnDictionary(path, WHReadLimit);
}

bool WHWrite(const QString &path, const QVariantMap &dictionary) {
    return LYPlatform().propertyLists().writeBinaryDictionary(path, dictionary);
}

bool WHRestore(const QVariantMap &lease) {
    SymbolicHotKeys &hotKeys = LYPlatform().symbolicHotKeys();
    if (!hotKeys.available())
        return false;
    const QVariant original = lease.value(QStringLiteral("original"));
    if (original.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap values = original.toMap();
    if (values.size() != 2)
        return false;
    bool wanted[2] = {};
    for (int i = 0; i < 2; ++i) {
        // The values are stored as Booleans; 1 and 0 count as well.
        const std::optional<bool> flag = QLFlag(values.value(QString::number(WHHotKeys[i])));
        if (!flag)
            return false;
        wanted[i] = *flag;
        hotKeys.setEnabled(WHHotKeys[i], wanted[i]);
    }
    for (int i = 0; i < 2; ++i)
        if (hotKeys.isEnabled(WHHotKeys[i]) != wanted[i])
            return false;
    return true;
}

void WHSweepStaleLeases() {
    const QString folder = LYDataFolder();
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (!name.startsWith(WHLeasePrefix) || !name.endsWith(QLatin1String(".plist")))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        const std::optional<QVariantMap> lease = WHRead(path);
        if (!lease || WHOwnerAlive(*lease))
            continue;
        if (lease->value(QStringLiteral("phase")) == WHPhaseRestored || WHRestore(*lease))
            removeLeaseFiles(path);
    }
}

bool WHCreateLease(QString *leasePath, QVariantMap *lease) {
    SymbolicHotKeys &hotKeys = LYPlatform().symbolicHotKeys();
    if (!hotKeys.available())
        return false;
    Processes &processes = LYPlatform().processes();
    const qint32 pid = processes.processID();
    const QVariantMap made{
        {QStringLiteral("owner"), qint64(pid)},
        {QStringLiteral("stamp"), processes.startStamp(pid).value_or(QString(""))},
        {QStringLiteral("token"), LYNewUUIDString()},
        {QStringLiteral("phase"), WHPhaseArmed},
        {QStringLiteral("original"),
         QVariantMap{{QStringLiteral("1"), hotKeys.isEnabled(LYSymbolicHotKeyCommandTab)},
                     {QStringLiteral("2"), hotKeys.isEnabled(LYSymbolicHotKeyCommandShiftTab)}}},
    };
    const QString path = LYDataFile(WHLeasePrefix + LYNewUUIDString() + QStringLiteral(".plist"));
    if (!WHWrite(path, made))
        return false;
    *leasePath = path;
    *lease = made;
    return true;
}

QString WHReadyPath(const QString &leasePath) {
    return leasePath + QStringLiteral(".ready");
}

bool WHIsLeasePath(const QString &leasePath) {
    // Compared as text: "…/岚页/sub/../x" is not directly inside the folder.
    const auto [folder, name] = folderAndName(leasePath);
    return folder == LYDataFolder() && name.startsWith(WHLeasePrefix);
}

std::optional<qint32> WHLeaseOwner(const QVariantMap &lease) {
    const QVariant owner = lease.value(QStringLiteral("owner"));
    if (!QLNumber(owner))
        return std::nullopt;
    // Truncated toward zero, as an integer is read from a number.
    const double number = std::trunc(owner.toDouble());
    if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(number);
}

bool WHStampMatches(const QVariantMap &lease, qint32 pid) {
    const std::optional<QString> stamp = LYPlatform().processes().startStamp(pid);
    const QVariant stored = lease.value(QStringLiteral("stamp"));
    return stamp && stored.typeId() == QMetaType::QString && *stamp == stored.toString();
}

bool WHOwnerAlive(const QVariantMap &lease) {
    const std::optional<qint32> owner = WHLeaseOwner(lease);
    return owner && WHStampMatches(lease, *owner);
}

QString WHToken(const QVariantMap &lease) {
    const QVariant token = lease.value(QStringLiteral("token"));
    return token.typeId() == QMetaType::QString ? token.toString() : QString("");
}

QStringList WHGuardianArguments(const QString &leasePath, qint32 ownerPID) {
    return {QStringLiteral("--window-hotkey-guardian"), leasePath, QString::number(ownerPID)};
}

std::unique_ptr<LYChildProcess> WHLaunchGuardian(const QString &leasePath) {
    Processes &processes = LYPlatform().processes();
    return processes.spawn(processes.executablePath(), WHGuardianArguments(leasePath, processes.processID()));
}
