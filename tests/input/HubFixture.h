#pragma once

#include "input/LYEventHub.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimSession.h"
#include "support/LYTestFixture.h"

#include <QStringList>
#include <memory>

// The app switcher's side of the hub as a test sees it: settings and app-bar
// state the test sets, and counts of what the hub asked for.
struct FakeAppSwitcher : LYEventHubClient {
    bool enabled = true;
    bool blocked = false;
    bool chordHeld = false;
    bool preview = false;
    bool directAvailable = false;
    int rebuilds = 0;
    int dismissals = 0;
    int candidateRefreshes = 0;
    int activationsDropped = 0;
    int starts = 0;
    int directStops = 0;
    LYHubHealth health;
    // The app bar's key handling; passes everything unless set.
    std::function<const InputEvent *(const InputEvent *, quint32)> appBar;

    void hubStarting() override { ++starts; }
    void dropPendingActivations() override { ++activationsDropped; }
    void stopDirectShortcuts() override { ++directStops; }
    void setDirectShortcutsAvailable(bool available) override { directAvailable = available; }
    void rebuildDirectShortcuts() override { ++rebuilds; }
    QString directShortcutsSummary() override { return QStringLiteral("直达"); }
    bool appSwitchingEnabled() override { return enabled; }
    bool settingsLoadBlocked() override { return blocked; }
    bool appBarChordHeld() override { return chordHeld; }
    bool appBarPreviewShowing() override { return preview; }
    void dismissAppBar() override {
        ++dismissals;
        chordHeld = false;
        preview = false;
    }
    const InputEvent *appBarKeyEvent(const InputEvent *event, quint32 type) override {
        return appBar ? appBar(event, type) : event;
    }
    void applicationActivated(const QVariantMap &) override {}
    void candidatesChanged() override {}
    void refreshCandidates() override { ++candidateRefreshes; }
    void healthRefreshed(const LYHubHealth &value) override { health = value; }
};

// The shared fixture's simulated desktop (with quick access to its event
// stream and session) and one hub whose callbacks count their calls.
class HubFixture : public LYTestFixture {
  protected:
    HubFixture() {
        callbacks.cancelWindowSwitcher = [this] { ++cancels; };
        callbacks.onSessionAvailabilityChanged = [this](bool available) { availability.append(available); };
        callbacks.onDiagnostic = [this](const QString &line) { diagnostics.append(line); };
        hub = std::make_unique<LYEventHub>(callbacks, client, logPath());
    }
    ~HubFixture() override { hub.reset(); }

    QString logPath() const { return home() + "/.local/share/岚页/shortcut-health.log"; }

    // Accessibility trust, which also decides whether the system makes taps.
    void setTrusted(bool trusted) { desktop().setAccessibilityTrusted(trusted); }

    // One tick of the health timer.
    void tick() { dispatch().advance(LYEventHub::HealthInterval); }

    void post(const QString &notice) {
        LYPlatform().workspace().notificationCenter().post(notice);
        dispatch().runUntilIdle();
    }

    // What reached the applications: true when the event passed.
    bool passes(const InputEvent &event) { return events.inject(event).has_value(); }

    SimEventTap &events = desktop().eventTap();
    SimSession &session = desktop().session();
    FakeAppSwitcher client;
    LYEventHubCallbacks callbacks;
    std::unique_ptr<LYEventHub> hub;
    int cancels = 0;
    QList<bool> availability;
    QStringList diagnostics;
};
