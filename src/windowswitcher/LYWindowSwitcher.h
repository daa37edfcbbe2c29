#pragma once

#include "base/LYNotificationCenter.h"
#include "catalog/LYWindowCatalog.h"
#include "input/LYWindowGestures.h"
#include "platform/InputEvent.h"
#include "platform/Workspace.h"
#include "windowswitcher/LYSwitcherInventory.h"
#include "windowswitcher/LYSwitcherPresenter.h"
#include "windowswitcher/LYWindowHistory.h"
#include "windowswitcher/LYWindowHotkeys.h"
#include "windowswitcher/LYWindowSwitcherStore.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LYSwitcherPanel;
class LYTimer;
class LYWindowSwitcherPage;

// The window switcher: Command-Tab over the windows of all applications
// ("all") or of the front one ("current"), ordered by recent use. A session
// opens on a trigger press, reads the window history and the window list
// together, shows the cards once the first page is ready (at most 0.175 s
// after the press), moves the selection while the trigger's modifiers are
// held and activates the selected window when they are released. A release
// before the first page is ready switches at once without a panel; presses
// that come while a switch is being confirmed wait in a queue of at most 64.
//
// Keys come from the event hub's tap (handleGlobalEvent), from the program's
// own windows (handleLocalKey), from registered hot keys and from gestures;
// a health tick every 0.5 s ends sessions that time out (opening 4 s,
// activation 2 s) or outlive a sleep, and keeps the inventory fresh.
//
// Main thread only. Every asynchronous answer carries the generation it
// started under and is dropped once a session ended or a new one opened.
//
// One class in four files: LYWindowSwitcher.cpp (life, settings, gestures,
// health, inventory), LYWindowSwitcherKeys.cpp (key routing, recording, the
// queue, modifier release), LYWindowSwitcherSession.cpp (opening, commit,
// cancel, replay) and LYWindowSwitcherPanelActions.cpp (selection, pages,
// window actions).
class LYWindowSwitcher {
  public:
    struct Parts {
        // The registered hot keys, made by start; none: triggers come through the tap.
        std::function<std::unique_ptr<LYWindowHotkeys>()> makeHotkeys;
        // Trackpad swipes; none: no gestures.
        std::unique_ptr<LYWindowGestures> gestures;
        // The panel; none: LYSwitcherPanel.
        std::function<std::unique_ptr<LYSwitcherPresenter>(LYWindowSwitcher &)> makePresenter;
    };
    // A trigger press waiting for the switch before it to be confirmed.
    struct QueuedPress {
        QString scope;
        int steps = 1;
        bool held = true;
        bool registered = false;
    };
    static constexpr int MaximumQueuedPresses = 64;
    static constexpr double HealthInterval = 0.5;
    static constexpr double HealthGap = 5.0;
    static constexpr double FirstPageWait = 0.175;
    static constexpr double OpeningTimeout = 4.0;
    static constexpr double CommitTimeout = 2.0;

    explicit LYWindowSwitcher(const QString &dataURL, Parts parts = {});
    ~LYWindowSwitcher();
    LYWindowSwitcher(const LYWindowSwitcher &) = delete;
    LYWindowSwitcher &operator=(const LYWindowSwitcher &) = delete;

    void start();
    void stop();
    bool isEnabled() const { return store_.isEnabled(); }
    // The settings page's "enabled" checkbox, turned: refused while a trigger
    // is another feature's shortcut.
    void toggleEnabled();
    bool interactionActive() const;
    bool needsKeyboard() const;
    bool isVisible() const { return visible_; }
    void setSessionAvailable(bool available);
    void cancelForSecureInput();
    std::optional<QString> conflictForKeyCode(quint32 keyCode, quint32 carbonModifiers) const;
    // A key down, key up or modifier change from the event hub; true swallows it.
    bool handleGlobalEvent(const InputEvent &event, quint32 type);
    // A key of the program's own windows; true when used.
    bool handleLocalKey(const InputEvent &event);
    void showAll() { openScope(All, false, 0); }
    void showCurrentApplication() { openScope(Current, false, 0); }

    // ---- Session
    void openScope(const QString &scope, bool held, int steps);
    void openScope(const QString &scope, bool held, int steps, bool released, bool registered = false);
    // A press of a registered trigger (or its Shift reverse).
    void handleRegisteredScope(const QString &scope, int step, bool released);
    void select(int index, bool preview);
    void execute(const QString &action);
    void mouseAction(const QString &key);
    void commit();
    // Ends the interaction, restoring a live-previewed window. The keys whose
    // down was swallowed keep their up swallowed: it belongs to this program.
    void cancel();
    void reconcileModifierFlags(quint64 flags);
    void reconcileInteractionAt(double now);
    // Page Up / Page Down and the page buttons: by delta pages, within the pages.
    void changePreviewPage(int delta);

    // ---- Shortcut recording, started and shown by the settings page
    // "all", "current" or "bindings." and an action word; empty when none.
    // While one is recorded the registered hot keys stand aside and the next
    // key goes to the recorder.
    const QString &recordPath() const { return recordPath_; }
    void setRecordPath(const QString &path);
    LYWindowSwitcherPage &settingsPage() { return *page_; }

    // ---- What the panel and the shell read
    const QJsonObject &config() const { return store_.config(); }
    LYWindowSwitcherStore &store() { return store_; }
    const LYWindowItems &items() const { return items_; }
    int selected() const { return selected_; }
    int columns() const { return presenter_->columns(); }
    const QString &message() const { return message_; }
    bool opening() const { return opening_; }
    bool committing() const { return committing_; }
    bool started() const { return started_; }
    int queuedPresses() const { return int(queue_.size()); }
    LYWindowCatalog &catalog() { return catalog_; }
    LYWindowHistory &history() { return history_; }
    LYSwitcherPresenter &presenter() { return *presenter_; }

    // Blocks set by the shell; an absent gate answers yes.
    std::function<bool()> canPresent;
    std::function<bool()> shouldTrackWindowUse;
    std::function<void(const QString &line)> onDiagnostic;
    std::function<std::optional<QString>(quint32 keyCode, quint32 carbonModifiers)> shortcutConflict;
    std::function<void()> onChange;
    std::function<void(bool visible)> onVisibilityChanged;
    std::function<void(quint32 windowNumber, qint32 processID)> onPreviewFocus;

  private:
    // The panel reads and ends the session as its own: pages are part of it.
    friend class LYSwitcherPanel;

    // The two scopes, as the settings name them.
    static inline const QString All = QStringLiteral("all");
    static inline const QString Current = QStringLiteral("current");

    // Life and routing.
    void applySettings();
    void syncRegisteredHotkeys();
    void updateGestures();
    void gesture(int fingers, bool upward);
    void swipe(int fingers, double dx, double dy);
    void healthTick();
    void maintainInventory();
    void invalidateInventory();
    void windowsForOpening(bool allSpaces, const QString &application, LYSwitcherInventory::Completion done);
    bool keyDown(const InputEvent &event, quint16 keyCode, quint64 flags);
    bool triggerPressed(const QString &scope, const InputEvent &event, quint16 keyCode, quint64 flags);
    bool keyCode(quint16 keyCode, quint64 flags);
    bool recordKey(const InputEvent &event);
    bool gate() const { return !canPresent || canPresent(); }
    bool windowEnvironmentReady() const;
    bool secureInput() const;
    quint64 currentModifierFlags() const;
    void diagnose(const QString &line) const;
    QJsonObject trigger(const QString &scope) const { return config().value(scope).toObject(); }
    bool sticky() const { return trigger(scope_).value("sticky").toBool(); }
    void enqueue(const QueuedPress &press);

    // Session.
    void join(quint64 generation, const WindowUseRecords &recent,
              const std::optional<WindowUseRecord> &current, const LYWindowItems &windows,
              const std::optional<LYError> &error);
    void publishOpening(quint64 generation);
    int openingSelection() const;
    void livePreview(const LYWindowItemRef &item);
    void actionAnswered(quint64 generation, const QString &action, const LYWindowItemRef &item,
                        const std::optional<LYError> &error);
    void committed(quint64 generation, const LYWindowItemRef &item, bool panelShown,
                   const std::optional<LYError> &error);
    QString triggerWord() const;
    void finish();
    void restoreAfterStep(quint64 generation);
    void drainQueuedShortcut();
    void replayQueuedPress(quint64 generation);

    LYWindowSwitcherStore store_;
    Parts parts_;
    LYWindowCatalog catalog_;
    LYWindowHistory history_;
    std::unique_ptr<LYSwitcherPresenter> presenter_;
    std::unique_ptr<LYSwitcherInventory> inventory_;
    std::unique_ptr<LYWindowHotkeys> hotkeys_;

    // Life.
    bool started_ = false;
    bool sessionAvailable_ = true;
    std::shared_ptr<LYTimer> health_;
    double lastHealth_ = 0; // suspend-aware seconds; 0 = none
    bool lastPreviewPermission_ = false;
    LYNotificationCenter::Token spaceObserver_ = 0;
    QSet<quint16> consumed_; // key codes whose down was swallowed: their up is too
    QList<QueuedPress> queue_;
    bool drainingQueuedShortcut_ = false;
    QString recordPath_; // the shortcut being recorded; empty: none

    // Session.
    QString scope_;
    bool opening_ = false;
    bool visible_ = false;
    bool committing_ = false;
    bool released_ = false;
    bool openingHeld_ = false;
    bool openingCommitRequested_ = false;
    bool preparingThumbnails_ = false;
    bool openingHasCurrent_ = false;
    bool liveChanged_ = false;
    bool restoringPreview_ = false;
    bool registeredSession_ = false;
    quint64 generation_ = 0;
    double openingStarted_ = 0;
    double commitStarted_ = 0;
    int selected_ = 0;
    int pendingSteps_ = 0;
    QString message_;
    QString lastPreviewKey_;
    LYWindowItems items_;
    LYWindowItemRef original_;
    std::optional<LYRunningApplication> originApp_;
    std::shared_ptr<LYTimer> releaseTimer_;
    // Posted work and answers hold this weakly: nothing runs once the switcher is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Last: gone first, while everything it calls still lives.
    std::unique_ptr<LYWindowSwitcherPage> page_;
};
