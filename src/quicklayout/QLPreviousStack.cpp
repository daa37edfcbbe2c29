/*
 * Keeps the remembered frames in one vector for two kinds of window, told apart by each entry's
 * local flag. Both remember overloads first erase the window's old entry and then hand the new one
 * to push, which alone applies the size limit. The lookups rely on that and return the first
 * match.
 */
#include "quicklayout/QLPreviousStack.h"

#include <algorithm>

std::optional<QRectF> QLPreviousStack::frameOf(qint32 pid, const LYAXElement &window) const {
    for (const Entry &entry : entries_)
        if (!entry.local && entry.pid == pid && entry.element == window)
            return entry.rect;
    return std::nullopt;
}

std::optional<QRectF> QLPreviousStack::frameOf(const QWidget *window) const {
    // A closed window's pointer reads as null, so without the test of window a null argument would
    // match such an entry.
    for (const Entry &entry : entries_)
        if (entry.local && window && entry.localWindow == window)
            return entry.rect;
    return std::nullopt;
}

std::vector<std::pair<LYAXElement, QRectF>> QLPreviousStack::framesOf(qint32 pid) const {
    std::vector<std::pair<LYAXElement, QRectF>> frames;
    for (const Entry &entry : entries_)
        if (!entry.local && entry.pid == pid)
            frames.emplace_back(entry.element, entry.rect);
    return frames;
}

void QLPreviousStack::remember(qint32 pid, const LYAXElement &window, const QRectF &before) {
    std::erase_if(entries_, [&](const Entry &entry) {
        return !entry.local && entry.pid == pid && entry.element == window;
    });
    push(Entry{pid, window, false, nullptr, before});
}

void QLPreviousStack::remember(qint32 pid, QWidget *window, const QRectF &before) {
    std::erase_if(entries_,
                  [window](const Entry &entry) { return entry.local && entry.localWindow == window; });
    push(Entry{pid, LYAXElement(), true, window, before});
}

std::size_t QLPreviousStack::size() const {
    // Entries of closed windows stay in the vector until the next push, so the count leaves them
    // out.
    return std::count_if(entries_.begin(), entries_.end(),
                         [](const Entry &entry) { return !entry.local || entry.localWindow; });
}

void QLPreviousStack::push(Entry entry) {
    // Closed own windows take no place.
    std::erase_if(entries_, [](const Entry &e) { return e.local && !e.localWindow; });
    entries_.push_back(std::move(entry));
    // The new entry is at the back, so the oldest goes first: 101 entries lose the one at the
    // front.
    while (entries_.size() > kCapacity)
        entries_.erase(entries_.begin());
}
