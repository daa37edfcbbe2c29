/*
 * Reads the short version from the bundle's information dictionary; no bundle, a non-string value
 * or an empty string gives the fallback text.
 */
#include "app/QYShortVersion.h"

#include "platform/Bundle.h"
#include "platform/Platform.h"

#include <QVariant>

QString QYShortVersion() {
    Bundle *bundle = LYPlatform().services.bundle;
    const QVariant version = bundle ? bundle->infoDictionary().value(LYBundleShortVersionKey) : QVariant();
    const bool present = version.metaType().id() == QMetaType::QString && !version.toString().isEmpty();
    return present ? version.toString() : QStringLiteral("未知");
}
