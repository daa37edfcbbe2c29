#pragma once

#include "base/LYFolderPaths.h"

#include <QString>
#include <QStringList>

// The names of the files the program keeps in its data folder. Only files of
// these names (and the temporary files of their interrupted writes) are its
// own: the start tightens their permissions and clears those temporary files,
// and leaves every other file in the folder alone (LYTidyOwnFolders).

inline const QString LYLayoutsFileName = QStringLiteral("layouts.json");
inline const QString LYSwitcherFileName = QStringLiteral("switcher.json");
inline const QString LYWindowSwitcherFileName = QStringLiteral("window-switcher.json");
inline const QString LYDockPreviewFileName = QStringLiteral("dock-preview.json");
inline const QString LYFocusFileName = QStringLiteral("focus.json");
inline const QString LYQuickLayoutFileName = QStringLiteral("quick-layout.json");
inline const QString LYHealthLogFileName = QStringLiteral("shortcut-health.log");
inline const QString LYInstanceLockFileName = QStringLiteral(".instance.lock");
// Which backup a layouts migration that did not finish still has to announce.
inline const QString LYMigrationNoticeFileName = QStringLiteral(".layouts-migration-notice");

// Families: a prefix, a UUID string, an ending.
inline const QString LYMigrationBackupPrefix = QStringLiteral("layouts-before-no-actions-");
inline const QString LYImportBackupPrefix = QStringLiteral("layouts-backup-");
inline const QString LYManicoBackupPrefix = QStringLiteral("switcher-before-manico-");
inline const QString WHLeasePrefix = QString::fromUtf8(LYHotkeyLeaseNamePrefix);

// Whether name is one of the above (a family member by its prefix and one of
// the family's endings), or the temporary file of one of them.
bool LYIsOwnDataFileName(const QString &name);
