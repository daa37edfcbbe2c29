#pragma once

#include "base/LYPaths.h"
#include "focus/FDPlanRecorder.h"
#include "focus/FDSettings.h"
#include "focus/FocusRows.h"
#include "focus/LYFocusDimmer.h"
#include "platform/sim/SimSpaces.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"

#include <QJsonDocument>
#include <QStringList>
#include <algorithm>

// Two displays: the laptop (main) with two Spaces, the first shown, and an
// external display beside it. The editor ("com.one") has a document on the
// laptop's first Space and a second window on its other Space; the viewer
// ("com.two") has a window on the external display. The editor is in front,
// and the dimmer is enabled on a recorder that keeps the plan it is asked to
// show.
// Public, so that tables of cases can steer it.
class FocusWorld : public LYTestFixture {
  public:
    using LYTestFixture::desktop;
    using LYTestFixture::dispatch;

    FocusWorld() {
        laptop = desktop().addDisplay({.bounds = QRectF(0, 0, 1512, 982), .uuid = "LAPTOP"});
        external = desktop().addDisplay({.bounds = QRectF(1512, 0, 1920, 1080), .uuid = "EXTERNAL"});
        shownSpace = spaces().current(laptop);
        otherSpace = spaces().addSpace(laptop);
        document = &editor.addWindow({.title = "Document", .frame = QRectF(100, 100, 800, 600)});
        hidden = &editor.addWindow({.title = "Other Space", .frame = QRectF(200, 100, 800, 600)});
        spaces().moveWindow(hidden->number(), otherSpace);
        editor.focus(*document);
        viewerWindow = &viewer.addWindow({.title = "Viewer", .frame = QRectF(1600, 100, 900, 700)});
        editor.activate();
        dispatch().runUntilIdle();
        writeSettings(true);
    }
    ~FocusWorld() override { dimmer.reset(); }

    void writeSettings(bool enabled, QJsonObject settings = FDDefaultSettings()) {
        settings["enabled"] = enabled;
        LYWriteTestFile(LYDataFile(LYFocusFileName), QJsonDocument(settings).toJson());
    }
    // A dimmer on the stored settings, wired to record what it says.
    LYFocusDimmer &make() {
        auto recording = std::make_unique<FDPlanRecorder>();
        recorder = recording.get();
        dimmer = std::make_unique<LYFocusDimmer>(LYDataFile(LYFocusFileName), std::move(recording));
        dimmer->onDiagnostic = [this](const QString &text) { lines.append(text); };
        dimmer->onPresentationSuspended = [this] { ++suspensions; };
        return *dimmer;
    }
    LYFocusDimmer &started() {
        make().start();
        settle();
        return *dimmer;
    }
    // Runs reads and their results until nothing is left to do now.
    void settle() {
        while (dispatch().drain(LYFocusDimmer::kReadQueueLabel) + dispatch().runUntilIdle() > 0) {
        }
    }
    // Moves virtual time in steps of 50 ms, letting every read and result
    // run as they come.
    void after(double seconds) {
        for (double step = 0; step < seconds - 1e-9; step += 0.05) {
            dispatch().advance(std::min(0.05, seconds - step));
            settle();
        }
    }
    // The Dock's Mission Control surface over the laptop, announced to the
    // dimmer by a surface event.
    SimWindow &showMissionControl() {
        SimWindow &surface = desktop()
                                 .launchApplication({"com.apple.dock", "Dock"})
                                 .addWindow({.frame = QRectF(0, 0, 1512, 982), .layer = 18});
        dimmer->windowServerChanged(true, false);
        return surface;
    }
    int readsWaiting() { return dispatch().pendingCount(LYFocusDimmer::kReadQueueLabel); }

    SimSpaces &spaces() { return desktop().spaces(); }
    QString key(const QString &uuid, quint64 space) { return QString("%1:%2").arg(uuid).arg(space); }
    QString laptopShown() { return key("LAPTOP", shownSpace); }
    QString laptopOther() { return key("LAPTOP", otherSpace); }
    QString externalShown() { return key("EXTERNAL", spaces().current(external)); }

    static FDPlanEntry under(const QString &screen, const SimWindow &anchor) {
        return {.screenID = screen,
                .kind = FDPlanKind::Underlay,
                .anchorID = anchor.number(),
                .anchorPID = anchor.pid(),
                .level = anchor.level(),
                .highlightedIDs = {anchor.number()}};
    }

    quint32 laptop = 0, external = 0;
    quint64 shownSpace = 0, otherSpace = 0;
    SimApplication &editor = desktop().launchApplication({"com.one", "Editor"});
    SimApplication &viewer = desktop().launchApplication({"com.two", "Viewer"});
    SimWindow *document = nullptr, *hidden = nullptr, *viewerWindow = nullptr;

    std::unique_ptr<LYFocusDimmer> dimmer;
    FDPlanRecorder *recorder = nullptr;
    QStringList lines;
    int suspensions = 0;
};

inline const QString FocusShownText = QStringLiteral("已启用专注遮罩 · 65% · 每屏独立突出窗口");
