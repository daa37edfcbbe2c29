#pragma once

#include "platform/PropertyLists.h"

// Property-list files on disk through libplist (LYPropertyListFile).
class LYHostPropertyLists : public PropertyLists {
  public:
    std::optional<QVariantMap> readOwnDictionary(const QString &path, qint64 maxBytes) override;
    bool writeBinaryDictionary(const QString &path, const QVariantMap &dictionary) override;
};
