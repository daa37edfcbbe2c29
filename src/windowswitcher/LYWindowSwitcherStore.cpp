/*
 * Binds the general settings store to one document by handing it the file's location, a size
 * limit, the validator, the defaults and two texts.
 */
#include "windowswitcher/LYWindowSwitcherStore.h"

#include "base/LYPaths.h"
#include "windowswitcher/WSDocument.h"

LYWindowSwitcherStore::LYWindowSwitcherStore()
    : LYWindowSwitcherStore(LYDataFile(LYWindowSwitcherFileName)) {}

LYWindowSwitcherStore::LYWindowSwitcherStore(const QString &dataURL)
    : LYPreviewSettingsStore(dataURL, LYWindowSwitcherReadLimit, WSValid, WSDefaultSettings(),
                             {QStringLiteral("窗口切换"), QStringLiteral("设置保存失败。")}) {}
