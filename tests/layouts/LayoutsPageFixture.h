/*
 * Wires a saved-layouts page, a storing object, an engine and a capture together on a simulated
 * desktop. The hooks of the page and of the storing object close over the fixture, so both see the
 * same busy flag, and a test steers them by setting plain members. What they report comes back in
 * logs, messages and confirmations. Storing work uses a serial queue, so a test calls
 * finishQueue() before it looks at the results.
 */
#pragma once

#include "SimCapture.h"
#include "base/Dispatch.h"
#include "base/LYPaths.h"
#include "layouts/QYEngine.h"
#include "layouts/QYSavedLayoutsPage.h"
#include "layouts/QYWindowStoring.h"
#include "platform/sim/SimAlerts.h"
#include "support/LYTestFixture.h"
#include "ui/QYAction.h"

#include <QPushButton>
#include <QStringList>
#include <memory>

// The saved-layouts page and storing from it on a simulated desktop with one
// display, wired as the shell wires them, with the shell's answers recorded.
class LayoutsPageTest : public LYTestFixture {
  protected:
    LayoutsPageTest() {
        display = desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982)});
        // The toolbar's save button, as the workspace places it; the page owns it.
        QPushButton *save = QYAction("保存当前布局", "square.and.arrow.down");
        // Looks up storing at the time of the click, so a test may replace the object behind the
        // pointer.
        QObject::connect(save, &QPushButton::clicked, [this] { storing->storeAll(); });
        page.placeSaveButton(save);
    }

    // Runs while the page member is being initialized, before storing is. The hooks therefore
    // capture the fixture and not the storing object itself.
    QYSavedLayoutsPage::Hooks pageHooks() {
        QYSavedLayoutsPage::Hooks hooks;
        hooks.currentDisplays = [this] { return capture.currentDisplays(); };
        hooks.busy = [this] { return busy; };
        // Answers false while storing is null. The hook below makes no such check and needs the
        // object to exist.
        hooks.pickingWindow = [this] { return storing && storing->pickingWindow(); };
        hooks.storeActiveWindow = [this] { storing->storeActiveWindow(); };
        return hooks;
    }

    QYWindowStoring::Hooks storingHooks() {
        QYWindowStoring::Hooks hooks;
        hooks.busy = [this] { return busy; };
        // Writes the flag that the busy hooks of both objects read, so the page sees storing begin
        // and end.
        hooks.setBusy = [this](bool value) { busy = value; };
        hooks.sessionActive = [this] { return sessionActive; };
        hooks.editorVisible = [this] { return editorVisible; };
        // Permission is granted without asking, so tests here do not reach the path for a refusal.
        hooks.ensurePermission = [] { return true; };
        hooks.message = [this](const QString &title, const QString &detail) {
            messages << title + "|" + detail;
        };
        // Keeps the title alone and answers at once with confirmAnswer, which a test sets to false
        // to play a refusal.
        hooks.confirm = [this](const QString &title, const QString &) {
            confirmations << title;
            return confirmAnswer;
        };
        // The shell's log updates the page's counters and buttons for every line.
        hooks.log = [this](const QString &text) {
            logs << text;
            page.updateRecordSelection();
        };
        return hooks;
    }

    // The profile of the current (single-display) configuration.
    QString currentFingerprint() { return QYEngine::fingerprintForDisplays(capture.currentDisplays()); }
    // The displays are the current ones whatever fingerprint is passed, so a profile for another
    // configuration is made by its fingerprint alone.
    QJsonObject profile(const QString &id, const QString &fingerprint, const QJsonArray &rules = {}) {
        return QJsonObject{{"id", id},
                           {"name", "布局 " + id},
                           {"fingerprint", fingerprint},
                           {"displays", capture.currentDisplays()},
                           {"windows", rules}};
    }
    // An empty name falls back to the bundle ID.
    static QJsonObject rule(const QString &id, const QString &bundleID, const QString &name = {}) {
        return QJsonObject{{"id", id},
                           {"bundleID", bundleID},
                           {"appName", name.isEmpty() ? bundleID : name},
                           {"x", 10},
                           {"y", 20},
                           {"width", 800},
                           {"height", 600},
                           {"matchScope", "application"}};
    }
    // The window is added before the application is activated, so it already has one when it
    // becomes active.
    SimApplication &launch(const QString &bundleID, const QString &name, const QRectF &frame) {
        SimApplication &app = desktop().launchApplication({.bundleID = bundleID, .name = name});
        app.addWindow({.title = name + " 窗口", .frame = frame});
        app.activate();
        return app;
    }
    void finishQueue() {
        // The operations queue goes first because its work can post results to the main queue. The
        // other way round, those results would still be waiting on return.
        dispatch().drain("local.lanye.operations");
        dispatch().runUntilIdle();
    }

    SimAlerts &alerts = desktop().alerts();
    quint32 display = 0;
    // The order of the members from here on matters: the page and storing take references to those
    // above them, and their hooks use the flags and lists. Destruction runs backwards, so storing
    // goes first and the engine outlives its users.
    QYEngine engine{LYDataFile("layouts.json")};
    SimCapture capture{engine};
    // finishQueue() drains by this name, so the two texts must stay the same.
    LYSerialQueue queue{"local.lanye.operations"};
    bool busy = false, sessionActive = true, editorVisible = false, confirmAnswer = true;
    QStringList logs, messages, confirmations;
    QYSavedLayoutsPage page{engine, pageHooks()};
    std::unique_ptr<QYWindowStoring> storing =
        std::make_unique<QYWindowStoring>(engine, capture, queue, page, storingHooks());
};
