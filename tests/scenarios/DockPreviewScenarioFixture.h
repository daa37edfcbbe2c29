#pragma once

#include "app/QYAppDelegate.h"
#include "base/LYPaths.h"
#include "desktop/SimDesktopViewer.h"
#include "dockpreview/DPDocument.h"
#include "dockpreview/LYDockPreview.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimWorldState.h"
#include "preview/LYPreviewPanel.h"
#include "scenarios/DelegateScenarioFixture.h"
#include "support/LYDockPreviewQueues.h"
#include "support/LYGrabFolder.h"
#include "windowswitcher/WSDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <functional>
#include <utility>

// The pointer over the simulated bottom Dock, through the running program:
// the user's moves go into the event stream, the Dock preview's observer
// probes the Dock process's Accessibility elements on its queue, and the
// preview opens, holds, switches and closes on the virtual clock. A test
// launches its applications and windows, then the program with its Dock.
class DockPreviewScenarioFixture : public DelegateScenarioFixture {
  protected:
    static constexpr double Step = 0.05;
    static inline const QString MediaQueue = QStringLiteral("local.lanye.dock-media.read");

    // Restoring is left out unless a test gives the delegate its engine.
    explicit DockPreviewScenarioFixture(QYAppDelegate::RestoreEngineFactory makeRestoreEngine = {})
        : delegate_(std::move(makeRestoreEngine)) {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982),
                              .reserved = SimDock::reservedMargins(SimDockOrientation::Bottom)});
        events.setPointerLocation(QPointF(700, 300));
    }
    ~DockPreviewScenarioFixture() override {
        events.inject(SimFlagsChanged(0));
        delegate_.applicationWillTerminate();
    }

    // Keeps the items in the Dock, writes the preview's settings (turned on)
    // and launches the program.
    void launch(const QList<SimApplicationSpec> &dock, QJsonObject settings = DPDefaultSettings()) {
        desktop().dock().show(SimDockOrientation::Bottom, dock);
        settings["enabled"] = true;
        writeSettings(LYDataFile(LYDockPreviewFileName), settings);
        QJsonObject switcher = WSDefaultSettings();
        switcher["enabled"] = true;
        writeSettings(LYDataFile(LYWindowSwitcherFileName), switcher);
        delegate_.applicationDidFinishLaunching();
        settle();
    }

    // The media backend's reads run only when a test drains their queue
    // (drainMedia), so that it decides when playing information arrives.
    void settle() {
        while (LYDrainDockPreviewQueues(dispatch()) + dispatch().drain("local.lanye.window-focus-history") >
               0)
            ;
    }
    // The media reads and commands waiting, and what they hand back to main.
    void drainMedia() {
        while (dispatch().drain(MediaQueue) > 0)
            settle();
        settle();
    }
    // Rests as the running program does, the media backend's reads (one a
    // second while a preview is up) answered as they come.
    void restWithMedia(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += Step) {
            restFor(Step);
            drainMedia();
        }
    }
    QRectF icon(const QString &bundleID) {
        for (const SimDock::Item &item : desktop().dock().items())
            if (item.bundleID == bundleID)
                return item.frame;
        return {};
    }
    // The pointer moves to the point and rests there for the time, on the virtual clock.
    void moveTo(const QPointF &point, double rest = 0) {
        events.inject(SimMouse(LYEventMouseMoved, point));
        settle();
        restFor(rest);
    }
    void restFor(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += Step) {
            dispatch().advance(Step);
            settle();
        }
    }
    // Moves in steps of 0.05 s from where the pointer is; answers the time
    // taken until until() held, or a negative number when it never did.
    double path(const QPointF &to, double seconds, const std::function<bool()> &until) {
        const QPointF from = events.pointerLocation().value_or(QPointF());
        const int steps = int(seconds / Step);
        for (int i = 1; i <= steps; ++i) {
            dispatch().advance(Step);
            events.inject(SimMouse(LYEventMouseMoved, from + (to - from) * (double(i) / steps)));
            settle();
            if (until())
                return i * Step;
        }
        return -1;
    }
    LYDockPreview &preview() { return *delegate_.dockPreview(); }
    // The simulated screen with the preview's panel where it stands, among the grabs.
    void saveScreen(const QString &fileName) {
        QImage image(1512, 982, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        SimDesktopViewer::paintWorld(painter, SimWorldState::read(desktop()));
        painter.drawPixmap(preview().presenter().panelCG().topLeft(), preview().presenter().panel()->grab());
        painter.end();
        image.save(LYGrabFolder(home()) + "/" + fileName);
    }

    QYAppDelegate delegate_;

  private:
    static void writeSettings(const QString &path, const QJsonObject &settings) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(settings).toJson());
    }
};
