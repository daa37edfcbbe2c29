#pragma once

#include "platform/InputEvent.h"

#include <QString>
#include <QVariantMap>

// What one health refresh found, for the settings page.
struct LYHubHealth {
    QString statusSummary;
    bool secureInput = false;
    bool appBarWanted = false;
    bool previewShowing = false;
    bool tapReady = false;
};

// The app switcher's side of the event hub: the app bar, the direct shortcuts,
// the candidates and the settings page. The hub calls these on the main
// thread; it owns the tap, the routing, the session health and their state.
class LYEventHubClient {
  public:
    virtual ~LYEventHubClient() = default;

    // The hub is starting: make and configure the direct shortcuts, seed the
    // recent applications and the candidates.
    virtual void hubStarting() = 0;
    // Drop any application activation still pending.
    virtual void dropPendingActivations() = 0;
    virtual void stopDirectShortcuts() = 0;
    virtual void setDirectShortcutsAvailable(bool available) = 0;
    virtual void rebuildDirectShortcuts() = 0;
    // Empty when there is none.
    virtual QString directShortcutsSummary() = 0;

    // The settings' "enabled", and whether the settings file blocked the store.
    virtual bool appSwitchingEnabled() = 0;
    virtual bool settingsLoadBlocked() = 0;

    virtual bool appBarChordHeld() = 0;
    virtual bool appBarPreviewShowing() = 0;
    virtual void dismissAppBar() = 0;
    // The app bar's key handling, last step of the routing: answers event to
    // pass it or nullptr to swallow it.
    virtual const InputEvent *appBarKeyEvent(const InputEvent *event, quint32 type) = 0;

    // Workspace notices the hub observes for the app switcher.
    virtual void applicationActivated(const QVariantMap &userInfo) = 0;
    virtual void candidatesChanged() = 0;
    virtual void refreshCandidates() = 0;

    // The end of a health refresh: the settings page shows the state.
    virtual void healthRefreshed(const LYHubHealth &health) = 0;
};
