#pragma once

#include "base/LYPaths.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimWindow.h"
#include "quicklayout/LYQuickLayout.h"
#include "support/LYTestFixture.h"

#include <QJsonObject>
#include <QStringList>

// The simulated desktop with hot keys, a store path in the data folder and the
// quick layout's serial queue at hand.
class QuickLayoutFixture : public LYTestFixture {
  protected:
    QuickLayoutFixture() {
        LYPlatformServices services = desktop().services();
        services.hotKeys = &hotKeys;
        LYInstallPlatform(services);
    }

    static QString storePath() { return LYDataFile(QStringLiteral("quick-layout.json")); }
    // The action in flight with its completion on main, and the waiting
    // presses that completion starts, until none is left.
    void runWorker() {
        do {
            dispatch().drain(LYQuickLayout::kQueueLabel);
            dispatch().runUntilIdle();
        } while (dispatch().pendingCount(LYQuickLayout::kQueueLabel) > 0);
    }
    static QJsonObject binding(int keyCode, int modifiers) {
        return QJsonObject{{"keyCode", keyCode}, {"modifiers", modifiers}};
    }

    SimHotKeys hotKeys;
};
