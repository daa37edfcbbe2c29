/*
 * Flattens the outcome of one restore into a JSON object.
 */
#include "layouts/RestoreReport.h"

#include <QJsonArray>

QJsonObject RestoreReport::object() const {
    QJsonObject report{
        {"restored", restored},
        {"failed", failed},
        {"unmatched", unmatched},
        {"skipped", skipped},
        {"errors", QJsonArray::fromStringList(errors)},
        {"reason", reason},
    };
    // Tests presence, not truth: a stored false is still written, and only an unset value omits
    // the key.
    if (interrupted)
        report.insert("interrupted", *interrupted);
    return report;
}
