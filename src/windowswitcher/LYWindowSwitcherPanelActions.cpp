// What LYWindowSwitcher does on a shown panel: the selection with its live
// preview, pages, and the actions on the selected window (close, minimize,
// quit or hide its application) with the cards they remove.

#include "windowswitcher/LYWindowSwitcher.h"

#include <algorithm>

// Moves the selection, wrapping at both ends. Callers pass preview as false when the window is
// about to be activated by a commit anyway.
void LYWindowSwitcher::select(int index, bool preview) {
    if (committing_ || items_.isEmpty())
        return;
    const int count = int(items_.size());
    // In C++ the remainder keeps the sign of the left operand, hence the second step: with 5
    // cards, -1 gives -1, then 4, then 4, while 5 gives 0.
    selected_ = ((index % count) + count) % count;
    if (presenter_->onScreen())
        presenter_->selectionChanged();
    const LYWindowItemRef &item = items_[selected_];
    // The key comparison keeps a window from being activated again when the same card is selected
    // twice in a row.
    if (preview && (!registeredSession_ || !secureInput()) && trigger(scope_).value("live").toBool() &&
        item->key != lastPreviewKey_)
        livePreview(item);
}

void LYWindowSwitcher::livePreview(const LYWindowItemRef &item) {
    lastPreviewKey_ = item->key;
    // Tells cancel() that another window may have been brought forward, so the original has to be
    // restored.
    liveChanged_ = true;
    if (onPreviewFocus)
        onPreviewFocus(item->windowID, item->pid);
    // The answer arrives later. It counts only if the same session is still running with its panel
    // on screen; the panel is then raised again above the window just activated.
    catalog_.activateItem(item, [this, alive = std::weak_ptr(alive_),
                                 generation = generation_](const std::optional<LYError> &error) {
        if (alive.expired() || generation != generation_ || !presenter_->onScreen())
            return;
        if (error)
            diagnose(error->description);
        presenter_->bringToFront();
    });
}

// Moves by whole pages and selects the first card there. With 40 cards and 18 per page there are
// (40 + 17) / 18 = 3 pages; from card 20 (page 1), a delta of 1 selects card 36. The target is
// clamped, so turning past either end does nothing.
void LYWindowSwitcher::changePreviewPage(int delta) {
    if (!visible_ || items_.isEmpty() || delta == 0)
        return;
    const int size = std::max(presenter_->pageSize(), 1);
    const int count = int(items_.size());
    const int page = selected_ / size;
    const int pages = (count + size - 1) / size;
    const int target = std::clamp(page + delta, 0, pages - 1);
    if (target != page)
        select(target * size, true);
}

void LYWindowSwitcher::execute(const QString &action) {
    if (committing_ || action == QLatin1String("none") || !visible_)
        return;
    // Holds the number of columns, which is the distance between a card and the one above or below
    // it; at least 1, so up and down always move.
    const int rows = std::max(columns(), 1);
    if (action == QLatin1String("focus"))
        commit();
    else if (action == QLatin1String("previous"))
        select(selected_ - 1, true);
    else if (action == QLatin1String("next"))
        select(selected_ + 1, true);
    else if (action == QLatin1String("up"))
        select(selected_ - rows, true);
    else if (action == QLatin1String("down"))
        select(selected_ + rows, true);
    else if (!items_.isEmpty()) {
        // Held by the callback, so the answer applies to the card acted on even if the selection
        // has moved since.
        const LYWindowItemRef item = items_[selected_];
        catalog_.performAction(action, item,
                               [this, alive = std::weak_ptr(alive_), generation = generation_, action,
                                item](const std::optional<LYError> &error) {
                                   if (!alive.expired())
                                       actionAnswered(generation, action, item, error);
                               });
    }
}

void LYWindowSwitcher::actionAnswered(quint64 generation, const QString &action, const LYWindowItemRef &item,
                                      const std::optional<LYError> &error) {
    if (generation != generation_ || !visible_)
        return;
    if (error) {
        message_ = error->description;
        presenter_->selectionChanged();
        return;
    }
    // Closing or minimizing removes the one card, while quitting or hiding removes all cards of
    // that process. Other actions keep the cards and only raise the panel again.
    if (action == QLatin1String("close") || action == QLatin1String("minimize")) {
        items_.removeIf([&](const LYWindowItemRef &card) { return card->key == item->key; });
    } else if (action == QLatin1String("quitApp") || action == QLatin1String("hideApp")) {
        items_.removeIf([&](const LYWindowItemRef &card) { return card->pid == item->pid; });
    } else {
        presenter_->bringToFront();
        return;
    }
    // Keeps the index within the shortened list: with card 2 of 3 selected and one removed it
    // becomes 1, and with none left it becomes 0.
    selected_ = std::min(selected_, std::max(int(items_.size()) - 1, 0));
    presenter_->cardsChanged();
    select(selected_, true);
}

void LYWindowSwitcher::mouseAction(const QString &key) {
    // An unassigned key reads as "none", which execute() ignores.
    execute(config().value("mouse").toObject().value(key).toString(QStringLiteral("none")));
}
