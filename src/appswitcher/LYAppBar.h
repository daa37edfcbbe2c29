#pragma once

#include "appswitcher/LYAppBarCandidates.h"
#include "base/Dispatch.h"
#include "platform/InputEvent.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <memory>
#include <vector>

class LYEventHub;
class LYAppBarPanel;

// The app bar: while the combination of the settings is held a chord is
// open; after the settings' "delay" a panel shows the current page of
// candidates with their keys, and a key chooses by its physical position.
// The same panel shows as an appearance preview where nothing can be chosen.
// Main thread only; key events come from the hub's tap callback.
class LYAppBar {
  public:
    // A scroll must be larger than this, and this long after the last page
    // change by scrolling, to turn the page.
    static constexpr double ScrollThreshold = 2;
    static constexpr double ScrollInterval = 0.2;

    // What the app bar needs from the app switcher. Empty functions are absent.
    struct Host {
        // Rebuilds the candidates; a list that changed arrives through
        // setCachedCandidates before it returns.
        std::function<void()> rebuildCandidates;
        std::function<void(const QJsonObject &entry)> activateEntry;
        std::function<void()> dropPendingActivations;
        std::function<void()> onWillActivateApplication;
        std::function<void()> cancelWindowSwitcher;
        // Whether another feature holds this key with these Carbon modifiers.
        std::function<bool(quint16 keyCode, quint32 carbonModifiers)> heldByAnotherFeature;
    };

    LYAppBar(LYEventHub &hub, Host host);
    ~LYAppBar();

    // The settings in force, each time they change: what the key path reads
    // of them is derived here, never per event.
    void applySettings(const QJsonObject &settings);
    // The candidate list last built, each time it changes.
    void setCachedCandidates(const QJsonArray &candidates);

    // The last step of the routing: answers event to pass it, nullptr to swallow.
    const InputEvent *keyEvent(const InputEvent *event, quint32 type);

    void beginChord();
    void dismiss();
    void changePage(qint64 step);
    void clickedEntry(qsizetype tag);
    void scrolled(double deltaY);

    void showPreview();
    void closePreview();
    // The shell's cancellation of every switching overlay.
    void dismissOverlay();
    // Keys from the program's own windows while the preview shows: Esc closes
    // it, the arrows turn the page. True when consumed.
    bool handlePreviewKey(quint16 keyCode);

    bool interactionActive() const { return chordHeld_ || preview_; }
    bool chordHeld() const { return chordHeld_; }
    bool chordConsumed() const { return chordConsumed_; }
    bool preview() const { return preview_; }
    qint64 page() const { return page_; }
    // The list frozen when the chord or the preview started.
    const QJsonArray &candidates() const { return candidates_->entries(); }
    // Null until the panel first shows.
    LYAppBarPanel *panel() const { return panel_.get(); }
    bool panelVisible() const;

  private:
    // A chosen entry on its way to a later main turn.
    struct Activation;

    void renderPanel();
    void orderOut();
    void scheduleActivation(const QJsonObject &entry);
    void choose(const QJsonObject &entry);
    bool anotherFeaturesKey(quint16 keyCode) const;

    LYEventHub &hub_;
    Host host_;
    // From the settings in force.
    quint64 combination_ = 0;
    quint32 carbonCombination_ = 0;
    bool enabled_ = false;
    int mode_ = 0;
    double delay_ = 0;
    std::shared_ptr<const LYAppBarCandidates> cached_;
    bool chordHeld_ = false;
    bool chordConsumed_ = false;
    bool preview_ = false;
    qint64 page_ = 0;
    double lastScroll_ = 0;
    std::shared_ptr<const LYAppBarCandidates> candidates_;
    std::unique_ptr<LYAppBarPanel> panel_;
    // The key path schedules without allocating: the panel's delayed show of
    // the open chord, and one slot per activation pending at once, kept for
    // later chords.
    LYMainSlot panelShow_;
    std::vector<std::unique_ptr<Activation>> activations_;
};
