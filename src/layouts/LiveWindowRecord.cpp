/*
 * Copies a captured window's identity, position and flags into a JSON object under fixed key
 * names; empty texts are written as empty strings, not left out.
 */
#include "layouts/LiveWindowRecord.h"

QJsonObject LiveWindowRecord::object() const {
    return QJsonObject{
        {"id", id},
        {"bundleID", bundleID},
        {"appName", appName},
        {"pid", pid},
        {"title", title},
        {"document", document},
        {"role", role},
        {"subrole", subrole},
        {"identifier", identifier},
        {"x", x},
        {"y", y},
        {"width", width},
        {"height", height},
        {"displayID", displayID},
        {"pattern", pattern},
        {"exclusive", exclusive},
    };
}
