#pragma once

#include "base/LYManualDispatch.h"
#include "base/LYNotificationCenter.h"
#include "base/LYPaths.h"
#include "platform/Platform.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimPreferences.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A private home and data folder, virtual time, and the hot-key and preference
// services of the simulated desktop.
class AppSwitcherFixture : public ::testing::Test {
  protected:
    AppSwitcherFixture() {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        LYNotificationCenter::defaultCenter().reset();
        services.hotKeys = &hotKeys;
        services.preferences = &preferences;
        LYInstallPlatform(services);
    }
    ~AppSwitcherFixture() override { LYInstallPlatform({}); }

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
    static QJsonObject application(const QString &bundleID, const QString &key, const QString &name = "测试应用") {
        return QJsonObject{{"bundleID", bundleID}, {"key", key}, {"name", name}, {"path", "/Applications/Test.app"}};
    }

    QTemporaryDir home;
    LYManualDispatch dispatch;
    SimHotKeys hotKeys;
    SimPreferences preferences;
    LYPlatformServices services;
};
