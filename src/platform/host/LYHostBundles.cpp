#include "platform/host/LYHostBundles.h"

#include "platform/host/LYPropertyListFile.h"

namespace {

// Information lists are a few kilobytes; this bounds a stray large file.
constexpr qint64 LYInfoListReadLimit = 1024 * 1024;

} // namespace

QString LYHostBundles::bundleIdentifier(const QString &path) {
    if (!path.startsWith('/'))
        return {};
    const std::optional<QVariantMap> info =
        LYReadPropertyListDictionary(path + "/Contents/Info.plist", LYInfoListReadLimit);
    const QVariant identifier = info ? info->value(QStringLiteral("CFBundleIdentifier")) : QVariant();
    return identifier.typeId() == QMetaType::QString ? identifier.toString() : QString();
}
