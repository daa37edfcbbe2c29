/*
 * Brings an earlier layouts file into the data folder when none is there yet. The source is read
 * with a size limit, parsed and validated before anything is written, and a failure at any step
 * ends up as text in the result.
 */
#include "app/QYLayoutsMigration.h"

#include "base/LYDataFileNames.h"
#include "base/LYJsonFile.h"
#include "base/LYPaths.h"
#include "layouts/QYEngine.h"

#include <QFileInfo>
#include <QJsonObject>

namespace {

// The store refuses larger documents too.
constexpr qint64 kMaxBytes = 20 * 1024 * 1024;

// exists() follows links and is false for a dangling one; the second test makes such a link count
// as present, so it is not replaced.
bool exists(const QString &path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool copyEarlierFile(const QString &from, const QString &to, QString *message) {
    QByteArray bytes;
    QString reason;
    const LYReadStatus status = LYReadBoundedFile(from, kMaxBytes, &bytes, &reason);
    if (status == LYReadStatus::Missing)
        reason = QStringLiteral("文件不存在");
    if (status != LYReadStatus::Read) {
        *message = LYFileErrorText(QStringLiteral("无法读取文件"), from, reason);
        return false;
    }
    QJsonObject document;
    if (!LYParseJsonObject(bytes, &document, message))
        return false;
    LYError error;
    if (!QYEngine::validateDatabase(document, &error)) {
        *message = error.description;
        return false;
    }
    // toObject() returns a copy, so the changed settings must be put back into the document.
    // Missing settings become an object holding only the empty hot keys.
    QJsonObject settings = document.value(QLatin1String("settings")).toObject();
    settings[QLatin1String("hotkeys")] = QJsonObject();
    document[QLatin1String("settings")] = settings;
    return LYCreateFolders(LYDataFolder(), message) &&
           LYWriteFileAtomically(to, LYPrettyJson(document), message);
}

} // namespace

QString QYLayoutsMigration::earlierFile() {
    return LYApplicationSupportFolder() + QStringLiteral("/栖影/layouts.json");
}

QYLayoutsMigration QYLayoutsMigration::run() {
    QYLayoutsMigration result;
    const QString own = LYDataFile(LYLayoutsFileName);
    // With nothing to copy, the result keeps its defaults: not imported and no warning.
    if (exists(own) || !exists(earlierFile()))
        return result;
    QString message;
    if (copyEarlierFile(earlierFile(), own, &message))
        result.LYImportedLayouts = true;
    else
        result.LYImportWarning = QStringLiteral("未能复制栖影布局：%1。原文件保持不变，可稍后从备份导入。")
                                     .arg(LYWithoutFullStop(message));
    return result;
}
