#pragma once

#include "base/LYDataFileNames.h"
#include "base/LYError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class LYStoreFile;

// The focus dimmer's settings document "focus.json": its defaults, its
// validation, its normal form and its writer. The document holds exactly the
// nine keys of the defaults ("cornerRadius" may be missing, and is then
// completed in memory and in every write); an unknown key is refused, never
// dropped.

inline const QString LYFocusErrorDomain = QStringLiteral("local.lanye.focus");
constexpr qint64 LYFocusReadLimit = 262144;

// Off; intensity 0.65, animation 0.36 s, black, corner radius 10, screens
// dimmed independently, one focused window.
QJsonObject FDDefaultSettings();

// Whether value is a valid settings document, refusing at the first failure.
bool FDValid(const QJsonValue &value);

// settings with "cornerRadius" 10.0 added when it is missing.
QJsonObject FDNormalized(const QJsonObject &settings);

// Writes FDNormalized(settings) to the store's file. Refused with error 1 while
// the file is blocked, or when the settings fail FDValid (or would be too large
// to read back); the system's own errors are passed on.
bool FDWrite(const QJsonObject &settings, const LYStoreFile &file, LYError *error);
