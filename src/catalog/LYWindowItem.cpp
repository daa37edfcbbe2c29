#include "catalog/LYWindowItem.h"

#include "base/LYJsonFile.h"

LYWindowItem::LYWindowItem() : key(LYNewUUIDString()) {}

std::shared_ptr<LYWindowItem> LYWindowItem::presentationCopy() const {
    auto copy = std::make_shared<LYWindowItem>(*this);
    copy->thumbnail = QImage();
    copy->thumbnailUnavailable = false;
    return copy;
}
