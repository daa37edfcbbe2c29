#pragma once

#include "app/FakeInstanceChannel.h"
#include "app/QYAppDelegate.h"
#include "app/QYRunLog.h"
#include "app/ShellTestFixture.h"
#include "base/Dispatch.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimSession.h"
#include "platform/sim/SimSymbolicHotKeys.h"
#include "platform/sim/SimSystemSwitcher.h"
#include "platform/sim/SimUpdates.h"

#include <QStringList>

// Everything the delegate reaches on the simulated desktop, with quick access
// to its event stream, login session and hot keys; the program's information
// list and updater, and an instance channel inside the test. The system's
// symbolic hot keys are unavailable unless a test makes them available (and
// installs the processes a guardian needs), so the switcher's triggers stay
// with the event tap.
class DelegateScenarioFixture : public ShellTestFixture {
  protected:
    DelegateScenarioFixture() {
        LYPlatformServices services = desktop().services();
        services.instanceChannel = &channel;
        services.bundle = &bundle;
        services.updates = &updates;
        services.symbolicHotKeys = &symbolicHotKeys;
        LYInstallPlatform(services);
        symbolicHotKeys.setAvailable(false);
        desktop().systemSwitcher().setSymbolicHotKeys(&symbolicHotKeys);
    }

    // The run log's texts without their times; the app switcher's health
    // lines are left out unless asked for.
    static QStringList logged(QYAppDelegate &delegate, bool withSwitcher = false) {
        QStringList texts;
        for (const QString &line : delegate.runLog().lines()) {
            const QString text = line.section("  ", 1);
            if (withSwitcher || !text.startsWith(QStringLiteral("快捷键：")))
                texts.append(text);
        }
        return texts;
    }
    // The capture or restore waiting on the work queue, and its return to main.
    void runWork() {
        dispatch().drain("local.lanye.operations");
        dispatch().runUntilIdle();
    }

    FakeInstanceChannel channel;
    SimEventTap &events = desktop().eventTap();
    SimHotKeys &hotKeys = desktop().hotKeys();
    SimSession &session = desktop().session();
    SimBundle bundle;
    SimUpdates updates;
    SimSymbolicHotKeys symbolicHotKeys;
};
