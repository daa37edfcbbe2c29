#pragma once

#include "base/LYPaths.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimWindow.h"
#include "quicklayout/LYQuickLayout.h"
#include "support/LYTestFixture.h"

#include <QJsonObject>
#include <QStringList>

inline QJsonObject sampleRect(double x, double y, double width, double height) {
    return QJsonObject{{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// A region "写作区" sampled on a display left of and above the first one.
inline QJsonObject sampleRegion(const QString &id = QStringLiteral("sample")) {
    return QJsonObject{{"id", id},
                       {"name", "写作区"},
                       {"scope", "active"},
                       {"bundleID", "fixture"},
                       {"title", ""},
                       {"displayID", "screen"},
                       {"placement", "current"},
                       {"rect", sampleRect(-1600, -650, 800, 600)},
                       {"screen", sampleRect(-1920, -800, 1920, 1080)},
                       {"scale", false}};
}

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
