/*
 * Gives the lease and guardian tests their common ground: a data folder, simulated hot keys
 * installed as a platform service, and builders for lease names and contents. A test usually
 * switches both hot keys off, writes a lease, runs the code under test and compares hotKeyStates()
 * with what the lease recorded.
 */
#pragma once

#include "base/LYPaths.h"
#include "platform/Platform.h"
#include "platform/host/LYHostProcesses.h"
#include "platform/sim/SimSymbolicHotKeys.h"
#include "support/LYTestFixture.h"
#include "support/LYTestHelper.h"
#include "windowswitcher/HotkeyLease.h"

#include <QVariantMap>
#include <utility>

// Leases in the temporary home's data folder, the symbolic hot keys in its
// state folder, real property-list files, and real processes unless a test
// installs others.
class HotkeyLeaseFixture : public LYTestFixture {
  protected:
    HotkeyLeaseFixture() {
        EXPECT_TRUE(LYEnsureDataFolder(nullptr));
        useProcesses(hostProcesses);
    }

    // Starts from the desktop's services and replaces two of them. Only addresses are stored, so
    // the object passed in must outlive its use by the platform.
    void useProcesses(Processes &processes) {
        LYPlatformServices services = desktop().services();
        services.processes = &processes;
        services.symbolicHotKeys = &hotKeys;
        LYInstallPlatform(services);
    }

    static QString leasePath(const QString &id = QStringLiteral("TEST")) {
        return LYDataFile(WHLeasePrefix + id + QStringLiteral(".plist"));
    }

    static QVariantMap lease(qint32 owner, const QString &stamp, const QVariantMap &original = bothOn(),
                             const QString &phase = WHPhaseArmed,
                             const QString &token = QStringLiteral("T-1")) {
        return {{"owner", qint64(owner)},
                {"stamp", stamp},
                {"token", token},
                {"phase", phase},
                {"original", original}};
    }

    // Key "1" stands for Command-Tab and "2" for Command-Shift-Tab, the same order as in the pair
    // from hotKeyStates().
    static QVariantMap bothOn() { return {{"1", true}, {"2", true}}; }

    // What the take-over leaves behind while it holds the hot keys.
    void switchBothOff() {
        hotKeys.setEnabled(LYSymbolicHotKeyCommandTab, false);
        hotKeys.setEnabled(LYSymbolicHotKeyCommandShiftTab, false);
    }

    std::pair<bool, bool> hotKeyStates() {
        return {hotKeys.isEnabled(LYSymbolicHotKeyCommandTab),
                hotKeys.isEnabled(LYSymbolicHotKeyCommandShiftTab)};
    }

    // With this stamp and the test's own process id, a lease counts as having a live owner.
    QString ownStamp() {
        return QString::fromStdString(hostProcesses.startStamp(hostProcesses.processID()).value_or(""));
    }

    LYHostProcesses hostProcesses{LYProgramPath().toStdString()};
    SimSymbolicHotKeys hotKeys;
};
