#include "appswitcher/LYSwitcherStore.h"

#include "appswitcher/LYSwitcherDocument.h"
#include "base/LYJsonFile.h"

LYSwitcherStore::LYSwitcherStore(const QString &path)
    : dataPath_(path), settings_(LYDefaultSwitcherSettings()) {
    QByteArray bytes;
    QString message;
    const LYReadStatus status = LYReadBoundedFile(path, LYSwitcherReadLimit, &bytes, &message);
    if (status == LYReadStatus::Missing)
        return;
    QJsonObject document;
    if (status == LYReadStatus::Read && LYParseJsonObject(bytes, &document, &message) && LYValid(document)) {
        settings_ = document;
        return;
    }
    loadBlocked_ = true;
    settings_["enabled"] = false;
    loadWarning_ = QStringLiteral("设置文件无法读取，原文件已保留：%1").arg(path);
}

bool LYSwitcherStore::save(const QJsonObject &document, LYError *error) {
    if (!LYWrite(document, dataPath_, loadBlocked_, error))
        return false;
    settings_ = document;
    return true;
}
