#include "platform/host/LYPropertyListFile.h"

#include "base/LYJsonFile.h"
#include "base/LYPropertyListValues.h"

std::optional<QVariantMap> LYReadPropertyListDictionary(const QString &path, qint64 maxBytes) {
    QByteArray bytes;
    QString message;
    if (LYReadBoundedFile(path, maxBytes, &bytes, &message) != LYReadStatus::Read)
        return std::nullopt;
    return LYPropertyListDictionary(bytes);
}

std::optional<QVariantMap> LYPropertyListDictionary(const QByteArray &bytes) {
    const LYPropertyListTree root = LYParsePropertyList(bytes);
    if (!root)
        return std::nullopt;
    return LYPropertyListDictionaryValues(root.get());
}
