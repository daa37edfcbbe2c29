#pragma once

#include "layouts/LiveWindowRecord.h"

#include <QJsonObject>
#include <QString>

// Gives a live window the frame its rule prescribes and confirms that the
// window took it. Applications answer late, partly or in the wrong order (a
// window moved first may be pushed back by its new size), so the size is
// written before the position, each is watched until it settles, and the
// whole write is tried three times before the window is reported failed.
//
// Blocks on Accessibility calls and sleeps on the restore's serial queue,
// never on main. Keeps no state between calls.
class QYGeometryWriter {
  public:
    // True once the window's size and position are within 3 points of the
    // rule's. On false, *failure (when given) says why in plain text.
    static bool setGeometry(const LiveWindowRecord &record, const QJsonObject &rule, QString *failure);
};

// The same call under the name the engine's callers know.
bool QYSetGeometry(const LiveWindowRecord &record, const QJsonObject &rule, QString *failure);
