#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// Other applications' preference domains for the current user (the Dock's
// "com.apple.dock", Manico's "im.manico.Manico", HazeOver's
// "com.pointum.hazeover"), read only. Values keep their property-list types:
// bool, integer (qint64), real (double), QString, QByteArray (data),
// QDateTime, QVariantList (array), QVariantMap (dictionary), so that a Boolean
// never passes for a number. Any thread.
class Preferences {
  public:
    virtual ~Preferences() = default;

    // The whole domain; nullopt when it does not exist or cannot be read.
    virtual std::optional<QVariantMap> domain(const QString &name) = 0;

    // The present keys of keys only; an unreadable domain gives nothing.
    QVariantMap copyValues(const QString &domainName, const QStringList &keys);
};
