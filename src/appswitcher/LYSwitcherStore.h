#pragma once

#include "base/LYError.h"

#include <QJsonObject>
#include <QString>

// Holds the settings in force for one app switcher. A file that exists but
// cannot be read or validated blocks the store for the object's life: the
// defaults with "enabled" off are used and every save is refused, so the file
// is never overwritten. Main thread only.
class LYSwitcherStore {
  public:
    // Loads the file at path; a missing file gives the defaults, unblocked.
    explicit LYSwitcherStore(const QString &path);

    const QString &dataPath() const { return dataPath_; }
    const QJsonObject &settings() const { return settings_; }
    // Why the file on disk is not in use; null when it is (or is absent).
    const QString &loadWarning() const { return loadWarning_; }
    bool loadBlocked() const { return loadBlocked_; }

    // Writes document and, only once it is on disk, makes it the settings in
    // force. On failure nothing changes and *error says why.
    bool save(const QJsonObject &document, LYError *error);

  private:
    QString dataPath_;
    QJsonObject settings_;
    QString loadWarning_;
    bool loadBlocked_ = false;
};
