#pragma once

#include "app/QYAppDelegate.h"
#include "app/QYEngineRestore.h"
#include "base/LYManualDispatch.h"
#include "base/LYNotificationCenter.h"
#include "base/LYPaths.h"
#include "dockpreview/DPDocument.h"
#include "focus/FDSettings.h"
#include "platform/InstanceChannel.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimSymbolicHotKeys.h"
#include "platform/sim/SimSystemSwitcher.h"
#include "platform/sim/SimUpdates.h"
#include "platform/sim/SimWindow.h"
#include "windowswitcher/WSDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

// The whole program for a benchmark: a fresh home, a desktop with one display
// and ten applications with a window each, and the program's delegate as the
// process entry makes it, on the manual dispatch engine. The system's
// Command-Tab hot keys are unavailable (a take-over would start a guardian
// process), so the window switcher's triggers stay with the event tap.
struct LYDelegateWorld {
    LYDelegateWorld() {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            saved.emplace_back(name, qgetenv(name));
        const QString data = home.path() + "/.local/share";
        const QString config = home.path() + "/.config";
        QDir().mkpath(data);
        QDir().mkpath(config);
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        LYNotificationCenter::defaultCenter().reset();
        desktop.addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        for (int i = 0; i < 10; ++i)
            desktop
                .launchApplication({.bundleID = QStringLiteral("com.example.app%1").arg(i),
                                    .name = QStringLiteral("App %1").arg(i)})
                .addWindow({.title = QStringLiteral("Document %1").arg(i)});
        LYPlatformServices services = desktop.services();
        services.instanceChannel = &channel;
        services.hotKeys = &hotKeys;
        services.bundle = &bundle;
        services.updates = &updates;
        services.symbolicHotKeys = &symbolicHotKeys;
        LYInstallPlatform(services);
        desktop.systemSwitcher().setSymbolicHotKeys(&symbolicHotKeys);
        symbolicHotKeys.setAvailable(false);
        dispatch.runUntilIdle();
    }
    ~LYDelegateWorld() {
        if (delegate)
            delegate->applicationWillTerminate();
        delegate.reset();
        LYInstallPlatform({});
        LYNotificationCenter::defaultCenter().reset();
        for (const auto &[name, value] : saved)
            qputenv(name, value);
    }

    // Turns on the features that start off (the window switcher, the Dock
    // preview, the focus dimmer) in their settings, before launch.
    void enableEveryFeature() {
        QDir().mkpath(LYDataFolder());
        const std::pair<QString, QJsonObject> documents[] = {{LYWindowSwitcherFileName, WSDefaultSettings()},
                                                             {LYDockPreviewFileName, DPDefaultSettings()},
                                                             {LYFocusFileName, FDDefaultSettings()}};
        for (auto [name, settings] : documents) {
            settings["enabled"] = true;
            QFile file(LYDataFile(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(QJsonDocument(settings).toJson());
        }
    }
    void launch() {
        delegate = std::make_unique<QYAppDelegate>(
            [](QYEngine &engine) { return std::make_unique<QYEngineRestore>(engine); });
        delegate->applicationDidFinishLaunching();
        settle();
    }
    // The main loop until it has nothing left to do: posted work and the
    // window system's events, painting included.
    void settle() {
        dispatch.runUntilIdle();
        QCoreApplication::processEvents();
        dispatch.runUntilIdle();
        QCoreApplication::processEvents();
    }

    // A second launch never comes.
    class QuietChannel : public InstanceChannel {
      public:
        bool listen(QString *) override { return true; }
        void stopListening() override {}
        bool post(const QString &) override { return false; }
    };

    std::vector<std::pair<const char *, QByteArray>> saved;
    QTemporaryDir home;
    LYManualDispatch dispatch;
    SimDesktop desktop;
    QuietChannel channel;
    SimHotKeys hotKeys;
    SimBundle bundle;
    SimUpdates updates;
    SimSymbolicHotKeys symbolicHotKeys{(home.path() + "/symbolic-hotkeys.json").toStdString()};
    std::unique_ptr<QYAppDelegate> delegate;
};
