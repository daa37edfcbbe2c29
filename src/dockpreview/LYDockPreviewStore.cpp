/*
 * Binds the shared settings store to the Dock preview's data file, read limit, validator and
 * defaults, with two texts for alerts.
 */
#include "dockpreview/LYDockPreviewStore.h"

#include "base/LYPaths.h"
#include "dockpreview/DPDocument.h"

LYDockPreviewStore::LYDockPreviewStore() : LYDockPreviewStore(LYDataFile(LYDockPreviewFileName)) {}

LYDockPreviewStore::LYDockPreviewStore(const QString &dataURL)
    : LYPreviewSettingsStore(dataURL, LYDockPreviewReadLimit, DPValid, DPDefaultSettings(),
                             {QStringLiteral("Dock 预览"), QStringLiteral("设置未能保存。")}) {}
