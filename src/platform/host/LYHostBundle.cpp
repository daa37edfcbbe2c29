/*
 * Serves files compiled into the program by name and extension; the information list is one of
 * them, parsed anew on each call.
 */
#include "platform/host/LYHostBundle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QVariantMap LYHostBundle::infoDictionary() {
    const std::optional<QByteArray> bytes = resource(QStringLiteral("Info"), QStringLiteral("json"));
    if (!bytes)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    // Malformed JSON gives a null document, which is no object, so it ends as an empty map.
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

std::optional<QByteArray> LYHostBundle::resource(const QString &name, const QString &extension) {
    QFile file(QStringLiteral(":/bundle/") + name + QLatin1Char('.') + extension);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
