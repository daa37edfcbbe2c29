/*
 * Keeps the settings in memory in step with their file. After loading, changes go through
 * commit(), which writes first and replaces configuration_ afterwards, so a failed write leaves
 * the old settings in force; setEnabled(), toggle() and importHazeOver() all lead there.
 */
#include "focus/LYFocusStore.h"

#include "base/LYPaths.h"
#include "focus/FDImported.h"
#include "focus/FDSettings.h"
#include "platform/Alerts.h"
#include "platform/Platform.h"

LYFocusStore::LYFocusStore() : LYFocusStore(LYDataFile(LYFocusFileName)) {}

// configuration_ starts as the defaults before the file is read, so the Blocked case has settings
// to stand on and createFile() has a base for the import.
LYFocusStore::LYFocusStore(const QString &dataURL)
    : file_(dataURL, {.maxBytes = LYFocusReadLimit}, FDValid), configuration_(FDDefaultSettings()) {
    QJsonObject loaded;
    switch (file_.load(&loaded)) {
    case LYStoreFile::Load::Loaded:
        configuration_ = FDNormalized(loaded);
        break;
    case LYStoreFile::Load::Blocked:
        loadWarning_ = QStringLiteral("专注设置文件无法读取，已停止遮罩并保留原文件。");
        break;
    case LYStoreFile::Load::Missing:
        createFile();
        break;
    }
}

void LYFocusStore::createFile() {
    if (const std::optional<QJsonObject> imported = FDImported(FDHazeOverValues(), configuration_, nullptr))
        configuration_ = *imported;
    LYError error;
    if (FDWrite(configuration_, file_, &error))
        return;
    // Blocking makes isEnabled() false even if the settings in memory say enabled.
    file_.block();
    loadWarning_ = QStringLiteral("专注设置未能保存，暂不启用遮罩：%1").arg(error.description);
}

bool LYFocusStore::commit(const QJsonObject &settings, LYError *error) {
    if (!FDWrite(settings, file_, error))
        return false;
    // Read before the assignment, since isEnabled() looks at configuration_ and would otherwise
    // report the new state to onCommitted.
    const bool wasEnabled = isEnabled();
    configuration_ = FDNormalized(settings);
    if (onCommitted)
        onCommitted(wasEnabled);
    return true;
}

bool LYFocusStore::setEnabled(bool enabled, LYError *error) {
    QJsonObject settings = configuration_;
    settings["enabled"] = enabled;
    return commit(settings, error);
}

void LYFocusStore::toggle() {
    LYError error;
    if (!setEnabled(!isEnabled(), &error))
        alert(error.description);
}

bool LYFocusStore::importHazeOver(LYError *error) {
    QString unreadable;
    const QVariantMap values = FDHazeOverValues(&unreadable);
    const std::optional<QJsonObject> imported = FDImported(values, configuration_, error, unreadable);
    // An import without a result stops before commit(), so neither the file nor the settings
    // change.
    return imported && commit(*imported, error);
}

void LYFocusStore::alert(const QString &text) {
    LYPlatform().alerts().runModal(LYAlert{.message = QStringLiteral("专注遮罩"),
                                           .detail = text.isEmpty() ? QStringLiteral("操作未完成。") : text,
                                           .buttons = {QStringLiteral("知道了")},
                                           .sheetWindow = alertWindow ? alertWindow() : nullptr});
}
