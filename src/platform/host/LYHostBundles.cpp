/*
 * Looks up single values in a bundle's information list, which is read from the disk again for
 * each lookup.
 */
#include "platform/host/LYHostBundles.h"

#include "platform/host/LYPropertyListFile.h"

namespace {

// Information lists are a few kilobytes; this bounds a stray large file.
constexpr qint64 LYInfoListReadLimit = 1024 * 1024;

} // namespace

QString LYHostBundles::bundleIdentifier(const QString &path) {
    const QVariant identifier = infoValue(path, QStringLiteral("CFBundleIdentifier"));
    // toString() would also turn a number into text, so a value of another type counts as no
    // identifier.
    return identifier.typeId() == QMetaType::QString ? identifier.toString() : QString();
}

QVariant LYHostBundles::infoValue(const QString &path, const QString &key) {
    if (!path.startsWith('/'))
        return {};
    const std::optional<QVariantMap> info =
        LYReadPropertyListDictionary(path + "/Contents/Info.plist", LYInfoListReadLimit);
    return info ? info->value(key) : QVariant();
}

quint64 LYHostBundles::changeCount() {
    // The increment is atomic, so concurrent callers get different counts.
    return ++changeCount_;
}
