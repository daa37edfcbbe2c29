#pragma once

#include <QJsonValue>

// The app-bar combination ("combination" of the settings) as a Carbon mask:
// 1 ⌥, 2 ⌃, 3 ⌥⌘, 4 ⌃⌥⌘; 0 and anything else ⌃⌥.
quint32 LYCombinationCarbonMask(const QJsonValue &combination);

// The same combination as event modifier flags: 1 ⌥, 2 ⌃, 3 ⌥⌘, 4 ⌃⌥⌘; 0 and
// anything else ⌃⌥.
quint64 LYCombinationEventFlags(const QJsonValue &combination);
