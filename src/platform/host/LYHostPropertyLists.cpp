/*
 * Passes dictionary reads and writes straight on to the property-list file functions.
 */
#include "platform/host/LYHostPropertyLists.h"

#include "platform/host/LYPropertyListFile.h"

std::optional<QVariantMap> LYHostPropertyLists::readOwnDictionary(const QString &path, qint64 maxBytes) {
    return LYReadOwnPropertyListDictionary(path, maxBytes);
}

bool LYHostPropertyLists::writeBinaryDictionary(const QString &path, const QVariantMap &dictionary) {
    // Whatever the writer puts here is dropped; callers see only the bool.
    QString message;
    return LYWriteBinaryPropertyList(path, dictionary, &message);
}
