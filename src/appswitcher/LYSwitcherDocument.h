#pragma once

#include "base/LYDataFileNames.h"
#include "base/LYError.h"
#include "base/LYStoreFile.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The app switcher's settings document "switcher.json": its default, its
// validation and its writer. Readers of the settings in force rely on LYValid
// having passed, so they never meet a wrong type.

inline const QString LYSwitcherErrorDomain = QStringLiteral("local.lanye.switcher");
constexpr qint64 LYSwitcherReadLimit = 1048576;

// Where app-bar candidates come from ("mode").
enum LYSwitcherMode : int { LYModeRunning = 0, LYModeDock = 1, LYModeCustom = 2 };

QJsonObject LYDefaultSwitcherSettings();

// Whether value is a valid settings document. Never changes its argument.
bool LYValid(const QJsonValue &value);

// The file of the settings at path, with the store's read limit.
LYStoreFile LYSwitcherFile(const QString &path);

// Validates and writes document atomically, creating the file's folder. A
// blocked store is refused before the document is looked at, and a document
// whose file the store could not read back (over LYSwitcherReadLimit) is
// refused before anything is written.
bool LYWrite(const QJsonObject &document, const QString &path, bool blocked, LYError *error);

// Reads of a valid document. A stored Boolean may be true/false or 1/0;
// "directShortcutsEnabled" counts as false when absent.
bool LYSwitcherFlag(const QJsonObject &settings, const QString &key);
int LYSwitcherModeOf(const QJsonObject &settings);

// Direct shortcuts are wanted only for the custom list with the switch on.
bool LYDirectShortcutsWanted(const QJsonObject &settings);
