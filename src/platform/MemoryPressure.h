#pragma once

#include <QString>

// The system's memory-pressure notice, posted on
// LYNotificationCenter::defaultCenter() on the main thread whenever the
// pressure level changes. User information: {"level": the level below, as a
// number}. Caches that can be rebuilt are emptied on a warning or a critical
// level.
inline const QString LYMemoryPressureNotification = QStringLiteral("LYMemoryPressure");
inline const QString LYMemoryPressureLevelKey = QStringLiteral("level");

enum class LYMemoryPressureLevel { Normal = 1, Warning = 2, Critical = 4 };
