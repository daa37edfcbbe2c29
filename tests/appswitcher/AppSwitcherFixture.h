#pragma once

#include "base/LYPaths.h"
#include "platform/Platform.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimPreferences.h"
#include "support/LYTestFixture.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

// The shared fixture (temporary home, virtual time) with the hot-key and
// preference services of the simulated desktop.
class AppSwitcherFixture : public LYTestFixture {
  protected:
    AppSwitcherFixture() {
        services.hotKeys = &hotKeys;
        services.preferences = &preferences;
        LYInstallPlatform(services);
    }
    ~AppSwitcherFixture() override { LYInstallPlatform({}); }

  public:
    static QByteArray readBytes(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeBytes(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // An application entry as the settings store keeps it.
    static QJsonObject application(const QString &bundleID, const QString &key,
                                   const QString &name = "测试应用") {
        return QJsonObject{
            {"bundleID", bundleID}, {"key", key}, {"name", name}, {"path", "/Applications/Test.app"}};
    }

  protected:
    SimHotKeys hotKeys;
    SimPreferences preferences;
    LYPlatformServices services;
};
