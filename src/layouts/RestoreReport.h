#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// What one restore did, for the run log and for the shell's decision to try
// again.
struct RestoreReport {
    int restored = 0;  // windows that reached their rule's frame
    int failed = 0;    // windows whose geometry write failed
    int unmatched = 0; // windows no rule was chosen for
    int skipped = 0;   // windows seen but not captured, and those left by an interruption
    // True when the login session became unusable before or during the
    // restore; absent when Accessibility permission was missing.
    std::optional<bool> interrupted;
    QStringList errors; // run-log texts in the order they arose
    QString reason;     // echoed from the caller

    // {"restored", "failed", "unmatched", "skipped", "interrupted" (when
    // set), "errors", "reason"}.
    QJsonObject object() const;
};
