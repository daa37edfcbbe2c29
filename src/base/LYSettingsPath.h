#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Dotted paths into a settings document ("enabled", "all.currentSpace",
// "mouse.left"), as the controls of the settings pages carry them.

// The value at path, walking the objects component by component; undefined
// when a component is missing.
QJsonValue LYValueForPath(const QJsonObject &settings, const QString &path);

// Sets the value at path; every object but the last component's must exist
// (false, settings unchanged, when one does not).
bool LYSetPath(QJsonObject &settings, const QString &path, const QJsonValue &value);
