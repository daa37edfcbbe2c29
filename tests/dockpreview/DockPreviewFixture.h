#pragma once

#include "dockpreview/DPDocument.h"
#include "dockpreview/LYDockPreview.h"
#include "platform/Accessibility.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimMediaRemote.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimWindow.h"
#include "support/LYDockPreviewQueues.h"
#include "support/LYTestFixture.h"

#include <QCoreApplication>
#include <QDir>

// A started Dock preview on the simulated desktop with a bottom Dock, the
// pointer resting on Notes' icon: Notes (three windows, frontmost) and Mail
// (none) run.
class DockPreviewFixture : public LYTestFixture {
  protected:
    DockPreviewFixture() {
        desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982),
                              .reserved = SimDock::reservedMargins(SimDockOrientation::Bottom)});
        desktop().dock().show(SimDockOrientation::Bottom, {});
        first = &notes.addWindow({.title = "一", .frame = QRectF(80, 80, 500, 300)});
        second = &notes.addWindow({.title = "二", .frame = QRectF(300, 200, 500, 300)});
        third = &notes.addWindow({.title = "三", .frame = QRectF(500, 300, 500, 300)});
        notes.activate();
        for (const SimDock::Item &item : desktop().dock().items())
            (item.bundleID == "com.example.Notes" ? notesIcon : mailIcon) = item.frame;
        QJsonObject settings = DPDefaultSettings();
        settings["enabled"] = true;
        QDir().mkpath(home() + "/data");
        EXPECT_TRUE(preview.store().save(settings));
        tap.setPointerLocation(notesIcon.center());
        preview.start();
        settle();
    }
    ~DockPreviewFixture() override { preview.stop(); }

    // As the program runs them, the media backend's reads included: its
    // snapshot comes every second while a preview is up.
    void settle() {
        while (LYDrainDockPreviewQueues(dispatch()) + dispatch().drain("local.lanye.dock-media.read") > 0)
            ;
    }
    // Time passes as it does for the running program, in steps of 0.05 s:
    // timers fire, queues run, widgets let go of are deleted.
    void wait(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.05) {
            dispatch().advance(0.05);
            settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The pointer rests on the shown panel, where keys act.
    void restOnPanel() {
        const QPointF center = preview.presenter().panelCG().center();
        tap.setPointerLocation(center);
        preview.observerTarget(std::nullopt, center, false);
    }
    void press(quint16 keyCode, quint64 flags = 0) {
        EXPECT_TRUE(preview.handleGlobalEvent(SimKeyDown(keyCode, flags), LYEventKeyDown)) << keyCode;
        EXPECT_TRUE(preview.handleGlobalEvent(SimKeyUp(keyCode, flags), LYEventKeyUp)) << keyCode;
    }
    void configure(const QString &key, const QJsonValue &value) {
        QJsonObject settings = preview.config();
        settings[key] = value;
        ASSERT_TRUE(preview.store().save(settings));
        settle();
    }
    // Rests on Notes' icon until the cards show.
    void open() {
        for (int i = 0; i < 20 && !preview.isVisible(); ++i) {
            dispatch().advance(0.1);
            settle();
        }
        ASSERT_TRUE(preview.isVisible());
    }
    InputEvent mouse(quint32 type, const QPointF &at, quint64 flags = 0) {
        InputEvent event = SimMouse(type, at);
        event.flags = flags;
        return event;
    }
    InputEvent scroll(double delta, const QPointF &at) {
        InputEvent event = SimScroll(delta);
        event.location = at;
        return event;
    }
    quint32 focusedWindow() {
        const LYAXValueResult focused =
            LYPlatform().accessibility().copyAttributeValue(notes.element(), "AXFocusedWindow");
        return quint32(focused.value.value<LYAXElement>().object());
    }

    SimEventTap &tap = desktop().eventTap();
    SimApplication &notes = desktop().launchApplication({.bundleID = "com.example.Notes", .name = "Notes"});
    SimApplication &mail = desktop().launchApplication({.bundleID = "com.example.Mail", .name = "Mail"});
    SimWindow *first = nullptr, *second = nullptr, *third = nullptr;
    QRectF notesIcon, mailIcon;
    LYDockPreview preview{home() + "/data/dock-preview.json"};
};
