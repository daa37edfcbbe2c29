#pragma once

#include "base/LYDataFileNames.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The Dock preview's settings document "dock-preview.json": its defaults and
// its validation. Every key is required; unknown keys are accepted and kept.
// Readers of the settings in force rely on DPValid having passed.

// The document has no limit of its own; this one is far beyond 200 exclusions.
constexpr qint64 LYDockPreviewReadLimit = 1048576;

// A valid document with the Dock preview switched off.
QJsonObject DPDefaultSettings();

// A number, not a Boolean, finite, within lowest..highest.
bool DPNum(const QJsonValue &value, double lowest, double highest);

// Whether value is a valid settings document, checked in a fixed order.
bool DPValid(const QJsonValue &value);
