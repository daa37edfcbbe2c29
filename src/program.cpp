#include "program.h"

#include "app/QYAppDelegate.h"
#include "app/QYAppIcon.h"
#include "app/QYEngineRestore.h"
#include "app/QYWorkspaceAssembly.h"
#include "app/QYWorkspaceWindow.h"
#include "appswitcher/LYAppSwitcher.h"
#include "base/Dispatch.h"
#include "base/LYError.h"
#include "base/LYJsonFile.h"
#include "desktop/SimLiveDesktop.h"
#include "platform/Platform.h"
#include "platform/host/HostPreferences.h"
#include "platform/host/LYAcquireInstance.h"
#include "platform/host/LYHostBundle.h"
#include "platform/host/LYHostBundles.h"
#include "platform/host/LYHostHttpModule.h"
#include "platform/host/LYHostInstanceChannel.h"
#include "platform/host/LYHostLoginItem.h"
#include "platform/host/LYHostPasteboard.h"
#include "platform/host/LYHostProcesses.h"
#include "platform/host/LYHostUpdates.h"
#include "platform/host/LYScreenProbe.h"
#include "platform/host/LYTerminationSignals.h"
#include "platform/sim/SimBundles.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimDockPreferences.h"
#include "platform/sim/SimSymbolicHotKeys.h"
#include "platform/sim/SimSymbolicHotKeysFaults.h"
#include "platform/sim/SimSystemSwitcher.h"
#include "ui/QYDialogAlerts.h"
#include "ui/QYFont.h"
#include "ui/QYQtTranslations.h"

#include <QApplication>
#include <QByteArray>
#include <QDebug>
#include <QMainWindow>
#include <QPixmapCache>
#include <QProcessEnvironment>
#include <QString>
#include <cstdio>
#include <malloc.h>

namespace {

void writeTo(FILE *stream, const QByteArray &bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// A fresh app switcher on the standard store, never started: nothing is
// registered and no other feature is asked about conflicts. Manico's
// preferences and the application bundles are read from disk; the rest of the
// platform is the simulated desktop the switcher is built on.
bool importManico(LYError *error) {
    SimDesktop desktop;
    HostPreferences preferences;
    LYHostBundles bundles;
    LYPlatformServices services = desktop.services();
    services.preferences = &preferences;
    services.bundles = &bundles;
    LYInstallPlatform(services);
    bool imported = false;
    {
        LYAppSwitcher switcher;
        imported = switcher.importManico(error);
    }
    LYInstallPlatform({});
    return imported;
}

int runImport() {
    switch (LYTakeInstanceLock()) {
    case LYInstanceLock::Held:
        break;
    case LYInstanceLock::HeldElsewhere:
        writeTo(stderr, "请先退出岚页再导入。\n");
        return 2;
    case LYInstanceLock::Unavailable:
        // Why is on standard error already; nothing else runs.
        return 2;
    }
    LYError error;
    const bool imported = importManico(&error);
    LYOrderedJsonObject result{{QStringLiteral("imported"), imported}};
    if (!imported) {
        const QString text = error.description.isEmpty() ? QStringLiteral("导入失败") : error.description;
        result.emplace_back(QStringLiteral("error"), text);
    }
    // The lock stays held until the process ends.
    writeTo(stdout, LYPrettyJsonOrdered(result));
    return imported ? 0 : 1;
}

// A "lanye:" URL as the first argument stands in for the system's get-URL
// event; a line break would split it on the instance channel.
QString commandURL(int argc, char **argv) {
    if (argc < 2)
        return {};
    const QString argument = QString::fromUtf8(argv[1]);
    if (!argument.startsWith(QLatin1String("lanye:"), Qt::CaseInsensitive) ||
        argument.contains(QLatin1Char('\n')) || argument.contains(QLatin1Char('\r')))
        return {};
    return argument;
}

// A start that fails before anything runs has said why on standard error,
// which a person who started the program from the desktop never sees: on a
// screen an alert says it too. Offscreen nobody could answer one.
void alertStartFailure(int argc, char **argv, const QString &failure) {
    QApplication application(argc, argv);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QCoreApplication::setApplicationName(QStringLiteral("岚页"));
    QApplication::setWindowIcon(QYAppIcon());
    // The line names a file: as the detail it wraps where a long path needs it.
    QYDialogAlerts().runModal(
        {.message = QStringLiteral("岚页无法启动"), .detail = failure, .buttons = {QStringLiteral("好")}});
}

// Everything the program's windows share: its name as the title of windows
// that have none (alerts), its icon, Qt's own dialogs in Chinese, and
// closing the last window never quits.
void setUpApplication(QApplication &application, const QYAppDelegate &delegate,
                      std::unique_ptr<QTranslator> &qtTranslations) {
    QCoreApplication::setApplicationName(QStringLiteral("岚页"));
    QApplication::setWindowIcon(QYAppIcon());
    qtTranslations = QYQtTranslations();
    if (!qtTranslations || !QCoreApplication::installTranslator(qtTranslations.get()))
        qWarning("没有找到 Qt 的中文翻译，系统对话框将显示英文。");
    application.setQuitOnLastWindowClosed(delegate.applicationShouldTerminateAfterLastWindowClosed());
    // Qt keeps drawn pieces of controls and scaled icons for reuse, 10 MB by
    // default. The panels here are built afresh each time they open (new
    // palettes, new icons), so few pieces are ever drawn from it again: a
    // smaller cache keeps the ones that are without growing for ten minutes.
    QPixmapCache::setCacheLimit(2048);
}

// Window pictures are large (a window's native capture is tens of megabytes)
// and are made and freed on the capture service's thread. After each such
// free glibc raises its threshold for mapping a buffer of its own, so the next
// pictures come from that thread's heap and stay there once freed; a fixed
// threshold maps every large buffer apart and unmaps it when it is freed.
void keepLargeBuffersApart() {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

int runApplication(int argc, char **argv) {
    keepLargeBuffersApart();
    // A world file or event script with a fault stops the start before
    // anything is touched.
    QString refusal;
    std::optional<SimLiveSetup> live = SimLiveSetup::fromEnvironment(&refusal);
    if (!live) {
        writeTo(stderr, (refusal + '\n').toUtf8());
        return 78;
    }
    const QString url = commandURL(argc, argv);
    // The running instance handles the URL; this launch ends as a second launch does.
    QString undelivered;
    if (!url.isEmpty() && LYHostInstanceChannel().post(url, &undelivered))
        return 0;
    // Handing a URL over needs no screen; this start does, before it may take
    // the lock. Nobody would see a program started offscreen by itself, yet it
    // would hold the lock, and every later start on a screen would hand over
    // to it: an offscreen run is asked for by name.
    if (const QString failure = LYScreenFailure(QProcessEnvironment::systemEnvironment());
        !failure.isEmpty()) {
        writeTo(stderr, (failure + '\n').toUtf8());
        return 1;
    }
    QString lockFailure;
    switch (LYTakeInstanceLock(&lockFailure)) {
    case LYInstanceLock::Held:
        break;
    case LYInstanceLock::HeldElsewhere:
        if (url.isEmpty())
            return 0;
        // A request that went nowhere is never reported as done.
        writeTo(stderr, QStringLiteral("无法把链接交给正在运行的岚页：%1。\n").arg(undelivered).toUtf8());
        return 1;
    case LYInstanceLock::Unavailable:
        alertStartFailure(argc, argv, lockFailure);
        return 1;
    }
    QApplication application(argc, argv);
    // Texts in the default font (the simulated desktop's among them) then
    // share font engines with the pages' own.
    QApplication::setFont(QYWithNamedFamilies(QApplication::font()));

    // The desktop the features see is simulated: the world of LANYE_WORLD, or
    // the demo world laid out for the screen.
    live->fitToScreen();
    SimDesktop desktop;
    live->world.build(desktop);
    // Launch at login is real: an autostart entry starting this executable.
    LYHostLoginItem loginItem(QCoreApplication::applicationFilePath(), QStringLiteral("local.lanye.mac"));
    LYHostInstanceChannel instanceChannel;
    LYHostBundle bundle;
    LYHostPasteboard pasteboard;
    LYHostUpdates updates;
    HostPreferences preferences;
    SimDockPreferences dockPreferences(desktop.dock(), preferences);
    LYHostProcesses processes;
    SimSymbolicHotKeys symbolicHotKeys;
    LYHostHttpModule http;
    // The user answers alerts and file panels in real dialogs; the
    // applications they choose from are the simulated desktop's.
    QYDialogAlerts alerts;
    alerts.applicationBundles = [&desktop] { return desktop.bundles().paths(); };
    LYPlatformServices services = desktop.services();
    services.loginItem = &loginItem;
    services.instanceChannel = &instanceChannel;
    services.bundle = &bundle;
    services.pasteboard = &pasteboard;
    services.updates = &updates;
    services.preferences = &dockPreferences;
    services.processes = &processes;
    services.symbolicHotKeys = &symbolicHotKeys;
    services.http = &http;
    desktop.systemSwitcher().setSymbolicHotKeys(&symbolicHotKeys);
    services.alerts = &alerts;
    LYInstallPlatform(services);

    QYAppDelegate delegate([](QYEngine &engine) { return std::make_unique<QYEngineRestore>(engine); });
    std::unique_ptr<QTranslator> qtTranslations;
    setUpApplication(application, delegate, qtTranslations);
    delegate.releaseInstanceLock = LYReleaseInstance;
    // The end of the main loop is the one way out; the termination sequence
    // follows it. Leaving every event loop at once also answers an alert that
    // waits in its own loop as closing it does, and any later one at once: a
    // termination signal may come while the launch's alert is up, before the
    // main loop has started, and then the main loop never starts.
    bool quitRequested = false;
    delegate.quitApplication = [&quitRequested] {
        quitRequested = true;
        QCoreApplication::exit(0);
    };
    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [&delegate] { delegate.applicationWillTerminate(); });
    LYTerminationSignals terminationSignals;
    terminationSignals.onSignal = [&delegate](int signal) {
        qInfo("收到终止信号 %d", signal);
        delegate.terminateForSignal();
    };
    alerts.mainWindow = [&delegate]() -> QWidget * {
        QYWorkspaceAssembly *workspace = delegate.workspace();
        return workspace ? workspace->workspace().window() : nullptr;
    };
    // The viewer is the screen: shown first, below the program's windows.
    SimLiveDesktop liveDesktop(desktop, std::move(*live), &symbolicHotKeys);
    // Faults of the file are told from here on, as the run log begins to listen; one the
    // viewer's first reading met is told at that reading's next use.
    SimReportSymbolicHotKeysFaults(symbolicHotKeys);
    delegate.applicationDidFinishLaunching();
    if (quitRequested) {
        delegate.applicationWillTerminate();
    } else {
        liveDesktop.play([&delegate] { delegate.terminate(); });
        if (!url.isEmpty())
            delegate.instanceNotice(url);
        application.exec();
    }
    // Serial queues waiting on a main hop must be released before they are destroyed.
    LYDispatchShutdown();
    return 0;
}

} // namespace

extern "C" [[gnu::visibility("default")]] int LYRunProgram(int argc, char **argv, bool import) {
    return import ? runImport() : runApplication(argc, argv);
}
