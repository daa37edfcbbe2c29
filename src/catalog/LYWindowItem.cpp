/*
 * Constructs and copies window records; the default constructor delegates to the keyed one, so a
 * record has its key from the start.
 */
#include "catalog/LYWindowItem.h"

#include "base/LYJsonFile.h"

LYWindowItem::LYWindowItem() : LYWindowItem(LYNewUUIDString()) {}

LYWindowItem::LYWindowItem(QString key) : key(std::move(key)) {}

std::shared_ptr<LYWindowItem> LYWindowItem::presentationCopy() const {
    auto copy = std::make_shared<LYWindowItem>(*this);
    copy->thumbnail = QImage();
    copy->thumbnailUnavailable = false;
    return copy;
}
