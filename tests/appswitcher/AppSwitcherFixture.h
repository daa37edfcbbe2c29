#pragma once

#include "base/LYPaths.h"
#include "platform/Platform.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimPreferences.h"
#include "platform/sim/SimSession.h"
#include "platform/sim/SimWindow.h"
#include "platform/sim/SimWorkspace.h"
#include "support/LYTestFixture.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

// The shared fixture (temporary home, virtual time, simulated desktop) with
// quick access to the desktop's event stream, session, hot keys and
// preference domains.
class AppSwitcherFixture : public LYTestFixture {
  public:
    // An application entry as the settings store keeps it.
    static QJsonObject application(const QString &bundleID, const QString &key,
                                   const QString &name = "测试应用") {
        return QJsonObject{
            {"bundleID", bundleID}, {"key", key}, {"name", name}, {"path", "/Applications/Test.app"}};
    }

    // A running regular application "/Applications/<name>.app".
    SimApplication &launch(const QString &bundleID, const QString &name) {
        return desktop().launchApplication(SimApplicationSpec{bundleID, name});
    }
    // The entry the app bar or a stored list would hold for it.
    static QJsonObject entryFor(const QString &bundleID, const QString &name) {
        return QJsonObject{
            {"bundleID", bundleID}, {"name", name}, {"path", "/Applications/" + name + ".app"}, {"key", ""}};
    }

  protected:
    SimEventTap &events = desktop().eventTap();
    SimSession &session = desktop().session();
    SimHotKeys &hotKeys = desktop().hotKeys();
    SimPreferences &preferences = desktop().preferences();
};
