#pragma once

#include "base/LYError.h"
#include "layouts/LiveWindowRecord.h"

#include <QString>

class QYEngine;

// Turns captured windows into application rules of the store and saves them.
// A failed save puts the store's previous rules (and profiles) back. Runs on
// the serial queue "local.lanye.operations" while the shell's busy flag is set.
class QYWindowStore {
  public:
    explicit QYWindowStore(QYEngine &engine) : engine_(engine) {}

    // 1 when the application's rule is new, 0 when it replaced the
    // application's rule (keeping its id and label), -1 on error.
    int storeWindow(const LiveWindowRecord &record, const QString &profileID, LYError *error);
    // Replaces the rules of the current display configuration's profile (made
    // when missing) by one rule per running application; the number of rules,
    // or -1 on error.
    int storeAllWindows(LYError *error);

  private:
    QYEngine &engine_;
};
