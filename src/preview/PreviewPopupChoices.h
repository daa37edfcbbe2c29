#pragma once

#include <QJsonValue>
#include <span>

// What the window switcher's and the Dock preview's settings pages offer
// alike in their pop-ups.

struct PreviewMouseRow {
    const char *key;   // of the mouse map
    const char *title; // of the pop-up's row
};

// The eight mouse-map pop-ups, in the order both pages show them.
std::span<const PreviewMouseRow> PreviewMouseRows();

// The entry a pop-up shows for a stored value: a PreviewActionName word by its
// place in the vocabulary, a number less the value of the first entry
// ("swipeFingers" starts at 2); -1 for anything else.
int PreviewPopupIndex(const QJsonValue &value, int firstValue);
