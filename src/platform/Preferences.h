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
    // When it exists but cannot be read, *unreadable (when given) names its
    // file and the cause; it is left alone otherwise.
    virtual std::optional<QVariantMap> domain(const QString &name, QString *unreadable) = 0;
    std::optional<QVariantMap> domain(const QString &name) { return domain(name, nullptr); }

    // The present keys of keys only; an unreadable domain gives nothing (and
    // *unreadable as domain() sets it).
    QVariantMap copyValues(const QString &domainName, const QStringList &keys, QString *unreadable = nullptr);
};
