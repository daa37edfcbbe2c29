#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// Property-list files that this program's processes write for each other.
// Values keep their property-list types (see Preferences). Any thread.
class PropertyLists {
  public:
    virtual ~PropertyLists() = default;

    // The root dictionary of the file at path, in any property-list format.
    // nullopt, without saying why, unless the path names (without following a
    // symbolic link) a regular file that belongs to the effective user, of at
    // most maxBytes, whose root is a dictionary.
    virtual std::optional<QVariantMap> readOwnDictionary(const QString &path, qint64 maxBytes) = 0;

    // Writes dictionary as a binary property list, atomically, readable and
    // writable by the owner only from the moment it exists. False when any
    // step failed; the old file is then unchanged.
    virtual bool writeBinaryDictionary(const QString &path, const QVariantMap &dictionary) = 0;
};
