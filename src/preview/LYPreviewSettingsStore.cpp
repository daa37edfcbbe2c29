/*
 * Holds one settings document, loaded at construction and replaced only through save, which shows
 * an alert for a refused or failed write and otherwise adopts the document and notifies the
 * feature.
 */
#include "preview/LYPreviewSettingsStore.h"

#include "platform/Alerts.h"
#include "platform/Platform.h"

LYPreviewSettingsStore::LYPreviewSettingsStore(const QString &dataURL, qint64 maxBytes,
                                               LYStoreFile::Validator valid, const QJsonObject &defaults,
                                               Texts texts)
    : file_(dataURL, {.maxBytes = maxBytes}, valid), config_(defaults), texts_(std::move(texts)) {
    // Loading waits for the body because file_ is initialised before config_, and load writes into
    // config_, which must already hold the defaults.
    file_.load(&config_);
}

bool LYPreviewSettingsStore::save(const QJsonObject &document) {
    QString message;
    switch (file_.write(document, &message)) {
    case LYStoreFile::Write::Blocked:
    case LYStoreFile::Write::Invalid:
        alert(QStringLiteral("设置格式无效，未更改原文件。"));
        return false;
    case LYStoreFile::Write::Unreadable:
    case LYStoreFile::Write::NoFolder:
    case LYStoreFile::Write::Failed:
        alert(message.isEmpty() ? texts_.saveFailed : message);
        return false;
    case LYStoreFile::Write::Written:
        break;
    }
    // Adopted before onApply runs, so a callback that reads config() sees the new settings; every
    // refusal or failure has already returned with config_ untouched.
    config_ = document;
    if (onApply)
        onApply();
    return true;
}

void LYPreviewSettingsStore::alert(const QString &text) {
    if (onWillAlert)
        onWillAlert();
    LYPlatform().alerts().runModal(LYAlert{.message = texts_.alertTitle,
                                           .detail = text,
                                           .buttons = {QStringLiteral("好")},
                                           .sheetWindow = alertWindow ? alertWindow() : nullptr});
}
