#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Dotted paths into the settings document ("enabled", "all.currentSpace",
// "bindings.next"), as the settings page's controls carry them.

// The value at path, walking the objects component by component; undefined
// when a component is missing.
QJsonValue WSValueForPath(const QJsonObject &settings, const QString &path);

// Sets the value at path; every object but the last component's must exist
// (false, settings unchanged, when one does not).
bool WSSetPath(QJsonObject &settings, const QString &path, const QJsonValue &value);
