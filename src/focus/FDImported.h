#pragma once

#include "base/LYError.h"

#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The import of HazeOver's appearance settings. HazeOver keeps its intensity
// in percent and its animation in seconds up to 5; only its four values below
// are read, and only when every present one is valid is any of them taken.

inline const QString LYHazeOverDomain = QStringLiteral("com.pointum.hazeover");
inline const QStringList LYHazeOverKeys = {"Intensity", "Animation", "IndependentScreens", "MultiFocus"};

// HazeOver's present values of those keys, read through the platform's
// preferences; empty when the domain is missing or unreadable, and then
// *unreadable (when given) names the file that could not be read and why.
QVariantMap FDHazeOverValues(QString *unreadable = nullptr);

// base with the values taken over: intensity Intensity / 100 (at most 0.9),
// animation at most 1 s, the two Booleans as they are. Error 4 when there
// are no values at all (saying so, or what unreadable says of HazeOver's
// file), 5 when a present one is invalid. "enabled", the colour, the corner
// radius and the exclusions always stay as in base.
std::optional<QJsonObject> FDImported(const QVariantMap &values, const QJsonObject &base, LYError *error,
                                      const QString &unreadable = {});
