#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

// The key of the program's version shown to the user.
inline const QString LYBundleShortVersionKey = QStringLiteral("CFBundleShortVersionString");

// The program's own information list and resources, shipped with it.
class Bundle {
  public:
    virtual ~Bundle() = default;

    // The information list; empty when it is missing or damaged.
    virtual QVariantMap infoDictionary() = 0;
    // The bytes of the resource "name.extension"; empty when there is none.
    virtual std::optional<QByteArray> resource(const QString &name, const QString &extension) = 0;
};
