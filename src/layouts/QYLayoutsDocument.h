#pragma once

#include "base/LYError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The pieces of "layouts.json" that are plain functions of their arguments:
// the engine's errors, copies, the rule whitelist and the legacy conversions.
// They touch no file and no system interface and may run on any thread.

// The layouts engine's error domain.
inline const QString QYErrorDomain = QStringLiteral("local.lanye.layouts");

// Fills *error (when given) with an error of the layouts engine carrying code
// and text ("操作失败" when there is no text), and answers false.
bool QYFail(LYError *error, int code, const QString &text = QString());

// A stored flag ("mirror", "main", "exclusive") reads as set when it is true
// or a number other than 0; anything else reads as unset.
bool QYFlagIsSet(const QJsonValue &value);

// True when the value can be written as JSON: no number anywhere in it is
// infinite or NaN (a QJsonValue holds nothing else that a writer would refuse).
bool QYIsSerializable(const QJsonValue &value);

// A copy of an object or array that shares nothing with the original; nothing
// when the value is not an object or array or cannot be written as JSON.
std::optional<QJsonValue> QYDeepCopy(const QJsonValue &value);

// The keys of a rule that may reach the file, as far as the record has them.
// "label" is not among them: callers copy it themselves.
QJsonObject QYSanitizedWindow(const QJsonObject &record);

// Keeps only the hot keys of the three layout actions; anything that is not an
// object becomes an empty one.
void QYFilterHotkeys(QJsonObject &settings);

// Drops the legacy "actions" of every profile.
void QYRemoveLegacyActions(QJsonArray &profiles);

// Reduces every profile's rules to application rules (first window of each
// application wins).
void QYConvertProfiles(QJsonArray &profiles);

// The settings a store starts from before the file's settings are laid over.
QJsonObject QYDefaultSettings();
