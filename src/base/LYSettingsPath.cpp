/*
 * Reads or writes one value in nested JSON objects by splitting a dotted path; a write recurses to
 * the last component and stores each changed child back into its parent on the way out.
 */
#include "base/LYSettingsPath.h"

#include <QStringList>

namespace {

bool setIn(QJsonObject &object, const QStringList &parts, qsizetype at, const QJsonValue &value) {
    if (at == parts.size() - 1) {
        object[parts[at]] = value;
        return true;
    }
    const QJsonValue inner = object.value(parts[at]);
    if (!inner.isObject())
        return false;
    // A copy, so the change reaches the parent only through the assignment back below; a failure
    // deeper down returns before it.
    QJsonObject child = inner.toObject();
    if (!setIn(child, parts, at + 1, value))
        return false;
    object[parts[at]] = child;
    return true;
}

} // namespace

QJsonValue LYValueForPath(const QJsonObject &settings, const QString &path) {
    QJsonValue value = settings;
    for (const QString &part : path.split(u'.')) {
        if (!value.isObject())
            return QJsonValue(QJsonValue::Undefined);
        value = value.toObject().value(part);
    }
    return value;
}

bool LYSetPath(QJsonObject &settings, const QString &path, const QJsonValue &value) {
    return !path.isEmpty() && setIn(settings, path.split(u'.'), 0, value);
}
