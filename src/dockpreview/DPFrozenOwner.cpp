/*
 * Takes a fixed picture of a list of window cards, its columns and its selection.
 */
#include "dockpreview/DPFrozenOwner.h"

DPFrozenOwner::DPFrozenOwner(QJsonObject config, const LYWindowItems &items, qint64 columns, qint64 selected)
    : config_(std::move(config)), columns_(columns), selected_(selected) {
    // Items are held by reference, so each is made anew; a field not assigned here keeps what the
    // constructor sets.
    for (const LYWindowItemRef &item : items) {
        auto copy = std::make_shared<LYWindowItem>(item->key);
        copy->appName = item->appName;
        copy->title = item->title;
        copy->frame = item->frame;
        copy->icon = item->icon;
        copy->thumbnail = item->thumbnail;
        copy->minimized = item->minimized;
        copy->hidden = item->hidden;
        items_ << copy;
    }
}
