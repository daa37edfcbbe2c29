/*
 * Turns key events from the hub into a held chord, a delayed panel and the choice of one entry.
 * keyEvent opens a chord, looks keys up in the list frozen at that moment and passes the chosen
 * entry to a slot that calls choose on a later turn. Clicks, page steps and scrolls come back from
 * the panel through callbacks. The preview shares the page, the frozen list and the panel with the
 * chord, and dismiss resets both.
 */
#include "appswitcher/LYAppBar.h"

#include "appswitcher/LYAppBarPanel.h"
#include "appswitcher/LYCombination.h"
#include "appswitcher/LYKeyAssignment.h"
#include "base/Dispatch.h"
#include "base/QLNumber.h"
#include "input/LYEventHub.h"
#include "input/LYPhysicalKeys.h"
#include "platform/HotKeys.h"
#include "platform/VirtualKeys.h"
#include "ui/QYOwnWindow.h"

#include <algorithm>
#include <utility>

namespace {

constexpr double DefaultDelay = 0.18;

} // namespace

// The slot's callback captures this, so an Activation must keep its address. The bar therefore
// holds each by unique_ptr: when the vector grows, the pointers move and the objects stay.
struct LYAppBar::Activation {
    explicit Activation(LYAppBar &bar)
        : slot([this, &bar] {
              // Off the slot first: choosing may destroy the bar, and this with it.
              const QJsonObject chosen = std::exchange(entry, QJsonObject());
              bar.choose(chosen);
          }) {}

    LYMainSlot slot;
    QJsonObject entry;
};

// candidates_ shares the empty list of cached_, so neither is null before the first real list.
// This relies on cached_ being declared first.
LYAppBar::LYAppBar(LYEventHub &hub, Host host)
    : hub_(hub), host_(std::move(host)), cached_(std::make_shared<const LYAppBarCandidates>()),
      candidates_(cached_), panelShow_([this] {
          if (chordHeld_ && !chordConsumed_ && !hub_.secureInputActive())
              renderPanel();
      }) {
    // The one activation a chord needs, made now so that the first chord
    // allocates nothing either.
    activations_.push_back(std::make_unique<Activation>(*this));
    applySettings(QJsonObject());
}

LYAppBar::~LYAppBar() = default;

// A chord already open keeps its list with the keys of the former mode, so a change of settings on
// a live bar must be followed by dismiss, as commit and importManico do.
void LYAppBar::applySettings(const QJsonObject &settings) {
    const QJsonValue mode = settings.value(QStringLiteral("mode"));
    const QJsonValue delay = settings.value(QStringLiteral("delay"));
    combination_ = LYCombinationEventFlags(settings.value(QStringLiteral("combination")));
    carbonCombination_ = LYCarbonModifiersForEventFlags(combination_);
    enabled_ = QLFlag(settings.value(QStringLiteral("enabled"))).value_or(false);
    delay_ = QLNumber(delay) ? delay.toDouble() : DefaultDelay;
    const int previousMode = mode_;
    mode_ = QLNumber(mode) ? int(mode.toDouble()) : 0;
    // The keys of the entries depend on the mode.
    if (mode_ != previousMode)
        setCachedCandidates(cached_->entries());
}

// Makes a new object and leaves the old one alone, so an open chord keeps the pages and keys it
// started with.
void LYAppBar::setCachedCandidates(const QJsonArray &candidates) {
    cached_ = std::make_shared<const LYAppBarCandidates>(candidates, mode_);
}

bool LYAppBar::panelVisible() const {
    return panel_ && panel_->isVisible();
}

// ---- The chord

void LYAppBar::beginChord() {
    if (chordHeld_ || preview_)
        return;
    if (host_.onWillActivateApplication)
        host_.onWillActivateApplication();
    chordHeld_ = true;
    chordConsumed_ = false;
    page_ = 0;
    // From here on the chord reads this list even if cached_ is replaced, so the keys shown and
    // the entries they choose stay in step.
    candidates_ = cached_;
    // A chord completed within the delay never builds the panel.
    panelShow_.armAfter(delay_);
}

// Also fine when nothing is open. The suppressed keys are left alone, so the key-up of a key the
// bar took is still swallowed after the chord has ended.
void LYAppBar::dismiss() {
    panelShow_.cancel();
    chordHeld_ = false;
    chordConsumed_ = false;
    preview_ = false;
    orderOut();
}

void LYAppBar::orderOut() {
    if (panel_)
        panel_->hide();
}

// The order of the tests matters. Keys already taken come first, so their repeats and key-ups stay
// swallowed even when a later test rules the bar out; then come the states in which the bar takes
// nothing, then the modifiers, then the key itself.
const InputEvent *LYAppBar::keyEvent(const InputEvent *event, quint32 type) {
    auto &suppressed = hub_.heldInput().suppressedKeys;
    const quint16 key = event->keyCode;
    // Compared for equality below, so adding another modifier ends the chord just as letting one
    // go does.
    const quint64 masked = event->flags & LYEventModifierMask;

    if (type == LYEventKeyUp) {
        const bool wasSuppressed = suppressed.erase(key) > 0;
        // A key-up without a modifier change before it still ends the chord.
        if (chordHeld_ && masked != combination_)
            dismiss();
        if (wasSuppressed)
            return nullptr;
    } else if (type == LYEventKeyDown && suppressed.count(key)) {
        return nullptr; // repeats of a key the app bar took
    }

    if (hub_.windowOverlayActive())
        return event;
    if (!hub_.started() || !hub_.sessionActive() || preview_ || !enabled_ || hub_.secureInputActive()) {
        // dismiss would close the preview as well, and the preview stays open through these
        // conditions.
        if (!preview_)
            dismiss();
        return event;
    }

    if (type == LYEventFlagsChanged) {
        if (masked == combination_)
            beginChord();
        else if (chordHeld_)
            dismiss();
        return event;
    }
    if (type != LYEventKeyDown || masked != combination_)
        return event;
    // Another feature's hot key within a chord the bar has not used yet goes to
    // that feature and ends the chord, as letting go would.
    if (!chordConsumed_ && anotherFeaturesKey(key)) {
        if (chordHeld_)
            dismiss();
        return event;
    }

    // Opens a chord when the modifiers were already down, for instance after another feature's key
    // ended the last one. An autorepeat does not count as a start.
    if (!chordHeld_ && event->autorepeat == 0)
        beginChord();
    if (!chordHeld_ || chordConsumed_ || event->autorepeat != 0)
        return event;
    // Marks the chord consumed but leaves it held. With chordHeld_ cleared, the next key under the
    // same modifiers would open a new chord. A delayed show still pending finds the chord consumed
    // and draws nothing.
    if (key == LYKeyEscape) {
        suppressed.insert(key);
        chordConsumed_ = true;
        orderOut();
        return nullptr;
    }
    // Turning the page does not consume the chord, so a key can still choose afterwards. Repeats
    // of the arrow are swallowed above, which makes it one page per press.
    if (panelVisible() && (key == LYKeyLeftArrow || key == LYKeyRightArrow)) {
        suppressed.insert(key);
        changePage(key == LYKeyLeftArrow ? -1 : 1);
        return nullptr;
    }
    // Works before the panel shows too: a quick press chooses from page 0. A key without an entry
    // passes on and leaves the chord open.
    const std::optional<qsizetype> index = candidates_->indexForKeyCode(page_, key);
    if (!index)
        return event;
    suppressed.insert(key);
    chordConsumed_ = true;
    orderOut();
    scheduleActivation(candidates_->entry(page_, *index));
    return nullptr;
}

// The bar's own 36 keys are never another feature's with its combination;
// only other keys ask around.
bool LYAppBar::anotherFeaturesKey(quint16 keyCode) const {
    return !LYPhysicalKeys().contains(keyCode) && host_.heldByAnotherFeature &&
           host_.heldByAnotherFeature(keyCode, carbonCombination_);
}

// Never inside the tap callback: the activation runs on a later turn, in the
// order the entries were chosen.
void LYAppBar::scheduleActivation(const QJsonObject &entry) {
    // Reuses the first slot with nothing pending, so the pool grows only to the largest number of
    // activations pending at once.
    auto idle = std::find_if(activations_.begin(), activations_.end(),
                             [](const auto &activation) { return !activation->slot.isArmed(); });
    if (idle == activations_.end())
        idle = activations_.insert(idle, std::make_unique<Activation>(*this));
    (*idle)->entry = entry;
    (*idle)->slot.armAsync();
}

void LYAppBar::choose(const QJsonObject &entry) {
    if (host_.activateEntry)
        host_.activateEntry(entry);
}

// ---- Pages and clicks

void LYAppBar::changePage(qint64 step) {
    // Pages count from 0: 45 entries at 20 a page give 44 / 20 = 2, and 20 entries give 19 / 20 =
    // 0. Steps past either end are clamped, not wrapped.
    const qint64 last = std::max<qint64>(0, (candidates().size() - 1) / LYAppBarPageSize);
    const qint64 page = std::clamp<qint64>(page_ + step, 0, last);
    if (page == page_)
        return;
    page_ = page;
    renderPanel();
}

void LYAppBar::scrolled(double deltaY) {
    const double now = LYWallTime();
    if (std::abs(deltaY) <= ScrollThreshold || now - lastScroll_ <= ScrollInterval)
        return;
    // The interval runs from here even if the page is already the last. After a turn at 10.0, a
    // scroll at 10.1 is dropped and one at 10.3 counts.
    lastScroll_ = now;
    changePage(deltaY < 0 ? 1 : -1);
}

void LYAppBar::clickedEntry(qsizetype tag) {
    const QJsonArray entries = LYPageEntries(candidates(), page_);
    if (preview_ || tag < 0 || tag >= entries.size())
        return;
    chordConsumed_ = true;
    orderOut();
    // Called directly, as a click does not come through the tap callback. It stays last because
    // choosing may destroy the bar.
    choose(entries[tag].toObject());
}

// ---- The preview

void LYAppBar::showPreview() {
    if (host_.dropPendingActivations)
        host_.dropPendingActivations();
    if (host_.onWillActivateApplication)
        host_.onWillActivateApplication();
    if (host_.cancelWindowSwitcher)
        host_.cancelWindowSwitcher();
    // Has to come before preview_ is set, since dismiss clears that flag too.
    dismiss();
    preview_ = true;
    page_ = 0;
    if (host_.rebuildCandidates)
        host_.rebuildCandidates();
    // Read only after the rebuild, which may have replaced cached_.
    candidates_ = cached_;
    renderPanel();
    hub_.refreshHealth();
}

void LYAppBar::closePreview() {
    dismiss();
    hub_.refreshHealth();
}

void LYAppBar::dismissOverlay() {
    closePreview();
}

bool LYAppBar::handlePreviewKey(quint16 keyCode) {
    if (!preview_)
        return false;
    if (keyCode == LYKeyEscape) {
        closePreview();
        return true;
    }
    if (keyCode == LYKeyLeftArrow || keyCode == LYKeyRightArrow) {
        changePage(keyCode == LYKeyLeftArrow ? -1 : 1);
        return true;
    }
    return false;
}

// ---- The panel

void LYAppBar::renderPanel() {
    // Keeps a page change that arrives after the chord was used or ended from bringing the panel
    // back.
    if (!preview_ && !(chordHeld_ && !chordConsumed_))
        return;
    // Built on first need and then kept. The callbacks may capture this because the bar owns the
    // panel.
    if (!panel_) {
        panel_.reset(QYMakeWindow<LYAppBarPanel>(QYWindowKind::Panel));
        QYSetWindowLevel(panel_.get(), LYAppBarPanel::WindowLevel);
        QYSetWindowCornerRadius(panel_.get(), LYAppBarPanel::CornerRadius);
        panel_->onClick = [this](qsizetype tag) { clickedEntry(tag); };
        panel_->onPage = [this](qint64 step) { changePage(step); };
        panel_->onClose = [this] { closePreview(); };
        panel_->onScroll = [this](double deltaY) { scrolled(deltaY); };
    }
    panel_->render(LYPageEntries(candidates(), page_), page_, LYPageCount(candidates().size()), preview_,
                   mode_);
}
