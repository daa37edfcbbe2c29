#pragma once

#include "appswitcher/LYSwitcherConflicts.h"
#include "base/LYError.h"
#include "input/LYEventHubCallbacks.h"
#include "input/LYEventHubClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class LYAppBar;
class LYAppSwitcherPage;
class LYApplicationActivation;
class LYCandidateBuilder;
class LYDirectShortcuts;
class LYEventHub;
class LYSwitcherStore;
class QWidget;

// The app switcher: the settings of "switcher.json", the app bar, the direct
// shortcuts and the activation of applications, served by the one event hub
// it owns. It only holds its parts together: the store, the key assignment,
// the candidate lists, the conflict checks, the direct shortcuts, the
// activation, the app bar and the hub are classes of their own.
//
// Main thread only. The shell sets the callbacks once, before start; an
// absent question answers false and an absent notice is not sent.
class LYAppSwitcher : public LYEventHubClient {
  public:
    // "switcher.json" and "shortcut-health.log" in the data folder (which is
    // not created here).
    LYAppSwitcher();
    // Loads the settings at dataPath. Nothing starts: no tap, no timer, no
    // direct shortcuts.
    LYAppSwitcher(const QString &dataPath, const QString &healthLogPath);
    ~LYAppSwitcher() override;
    LYAppSwitcher(const LYAppSwitcher &) = delete;
    LYAppSwitcher &operator=(const LYAppSwitcher &) = delete;

    // The hub's callbacks (secure input, diagnostics, session availability,
    // the window and Dock routes, cancelling the window switcher).
    LYEventHubCallbacks callbacks;
    // The app bar is about to appear or to activate an application.
    std::function<void()> onWillActivateApplication;
    // Asks the other features whether a combination is theirs.
    LYShortcutConflict shortcutConflict;

    LYEventHub &hub() { return *hub_; }
    LYAppBar &appBar() { return *appBar_; }
    // Null until the hub starts.
    LYDirectShortcuts *directShortcuts() { return directShortcuts_.get(); }
    LYApplicationActivation &activation() { return *activation_; }

    // --- settings ---
    const QJsonObject &settings() const;
    const QString &loadWarning() const;
    bool loadBlocked() const;
    const QString &dataPath() const;
    // The settings' "enabled" is on and the store is not blocked.
    bool isEnabled() const;
    // Flips "enabled" and commits; the status menu's action.
    void toggleEnabled();
    // The one way the settings change: conflict check, validation, write, and
    // only then the document is in force. Failures are shown with alert().
    bool commit(const QJsonObject &document);
    // The switcher's message box; an empty text reads "操作失败". A sheet on
    // the page's window while that window is visible.
    void alert(const QString &text);

    // --- Manico ---
    // Merges Manico's active configuration into the settings (backing the file
    // up first) and puts it in force. Needs no started hub.
    bool importManico(LYError *error);

    // --- the settings page ---
    // Page 0 of the workspace window, built on the first call. Every call
    // remembers window as the host of alerts and panels. The views live as
    // long as the switcher, also while a host shows them.
    QWidget *embeddedViewForWindow(QWidget *window);
    // The app bar's settings section, built on the first call.
    QWidget *preferencesView();
    // Null until the page or the section is asked for.
    LYAppSwitcherPage *page() { return page_.get(); }
    // Shows the settings in force on the page's controls (when built).
    void syncControls();

    // --- conflicts ---
    std::optional<QString> conflictForKeyCode(quint32 keyCode, quint32 modifiers) const;
    std::optional<QString> configurationConflict(const QJsonObject &configuration) const;

    // --- candidates ---
    std::optional<QJsonObject> applicationAtURL(const QString &path, const QString &key = QString()) const;
    QJsonArray runningEntries() const;
    // The candidates of the settings' mode, reusing what earlier lists made.
    QJsonArray buildCandidates();
    const QJsonArray &cachedCandidates() const { return cachedCandidates_; }
    const QStringList &recent() const { return recent_; }

    // --- activation ---
    void activateEntry(const QJsonObject &entry, bool directShortcut = false);

    // --- the hub's client ---
    void hubStarting() override;
    void dropPendingActivations() override;
    void stopDirectShortcuts() override;
    void setDirectShortcutsAvailable(bool available) override;
    void rebuildDirectShortcuts() override;
    QString directShortcutsSummary() override;
    bool appSwitchingEnabled() override;
    bool settingsLoadBlocked() override;
    bool appBarChordHeld() override;
    bool appBarPreviewShowing() override;
    void dismissAppBar() override;
    const InputEvent *appBarKeyEvent(const InputEvent *event, quint32 type) override;
    void applicationActivated(const QVariantMap &userInfo) override;
    void candidatesChanged() override;
    void refreshCandidates() override;
    void healthRefreshed(const LYHubHealth &health) override;

    const LYHubHealth &lastHealth() const { return lastHealth_; }

  private:
    LYAppSwitcherPage &ensurePage();
    void cacheCustomCandidates();
    // The app bar derives its key tables from every list cached.
    void setCachedCandidates(const QJsonArray &candidates);
    void configureDirectShortcuts();
    void moveToFront(const QString &bundleID);
    int mode() const;

    std::unique_ptr<LYSwitcherStore> store_;
    std::unique_ptr<LYApplicationActivation> activation_;
    std::unique_ptr<LYCandidateBuilder> candidateBuilder_;
    std::unique_ptr<LYEventHub> hub_;
    std::unique_ptr<LYAppBar> appBar_;
    std::unique_ptr<LYDirectShortcuts> directShortcuts_; // made when the hub starts
    std::unique_ptr<LYAppSwitcherPage> page_;            // made on the first request

    QStringList recent_; // bundle identifiers, newest first, at most 200
    QJsonArray cachedCandidates_;
    LYHubHealth lastHealth_;
};
