/*
 * Loads the settings once, at construction, and later replaces them only with a document that
 * LYWrite has accepted.
 */
#include "appswitcher/LYSwitcherStore.h"

#include "appswitcher/LYSwitcherDocument.h"
#include "base/LYEchoedText.h"

LYSwitcherStore::LYSwitcherStore(const QString &path)
    : dataPath_(path), settings_(LYDefaultSwitcherSettings()) {
    if (LYSwitcherFile(path).load(&settings_) != LYStoreFile::Load::Blocked)
        return;
    loadBlocked_ = true;
    // Set after the load, so nothing the load leaves in settings_ keeps the switcher on.
    settings_["enabled"] = false;
    loadWarning_ = QStringLiteral("设置文件无法读取，原文件已保留：%1").arg(LYEchoedText(path));
}

bool LYSwitcherStore::save(const QJsonObject &document, LYError *error) {
    if (!LYWrite(document, dataPath_, loadBlocked_, error))
        return false;
    settings_ = document;
    return true;
}
