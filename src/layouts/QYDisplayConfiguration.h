#pragma once

#include <QJsonArray>
#include <QString>

// The display configuration a layout belongs to: the connected displays with
// their arrangement, resolution, rotation and mirroring.
class QYDisplayConfiguration {
  public:
    // One comparable text for a display list: each display as
    // "id|x,y,width,height|rotation|mirror", sorted by id, joined by ";".
    // Names and the main display take no part. Locale-free; pure.
    static QString fingerprint(const QJsonArray &displays);
};
