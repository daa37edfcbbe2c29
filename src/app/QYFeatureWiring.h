#pragma once

#include "app/QYFeatureSet.h"
#include "app/QYWorkspaceWindow.h"

#include <QString>
#include <functional>

struct LYEventHubCallbacks;
class QYConflictChain;
class QYGates;
class QYOverlayCoordinator;
class QYWindowShortcuts;
struct QYMenuCommands;
struct QYShellState;

// The callbacks the delegate sets on the features that exist: diagnostic
// lines with each feature's prefix, gates, conflict chains, overlay reports
// and the event hub's re-evaluation after a settings change. Every callback
// reaches the shell's objects, never another feature directly.
struct QYFeatureWiring {
    static inline const QString kAppSwitcherPrefix = QStringLiteral("快捷键：");
    static inline const QString kQuickLayoutPrefix = QStringLiteral("快捷布局：");
    static inline const QString kFocusDimmerPrefix = QStringLiteral("专注：");
    static inline const QString kWindowSwitcherPrefix = QStringLiteral("窗口切换：");
    static inline const QString kDockPreviewPrefix = QStringLiteral("Dock 预览：");

    static void wire(const QYFeatureSet &features, QYOverlayCoordinator &overlay, const QYGates &gates,
                     const QYConflictChain &conflicts, const std::function<void(const QString &)> &log);

    // The event hub's questions and routes, and the app bar's notice that it
    // is about to activate an application, answered by the other features
    // that exist. The set must outlive the hub: it is read on every call.
    static void wireEventHub(LYEventHubCallbacks &hub, std::function<void()> &onWillActivateApplication,
                             const QYFeatureSet &features);

    // The features' pages of the workspace window.
    static void wirePages(QYWorkspaceWindow::Pages &pages, const QYFeatureSet &features);
    // The menu commands that open the window switcher; refused while an
    // operation runs.
    static void wireWindowCommands(QYMenuCommands &commands, const QYFeatureSet &features,
                                   const QYShellState &state);
    // Keys of the own windows: the window switcher's, then the Dock preview's.
    static void wireLocalKeys(QYWindowShortcuts &shortcuts, const QYFeatureSet &features);

    // Starts Dock preview, window switcher, app switcher, focus dimmer, quick layout.
    static void start(const QYFeatureSet &features);
    // Stops quick layout, Dock preview, window switcher, focus dimmer, app switcher.
    static void stop(const QYFeatureSet &features);
};
