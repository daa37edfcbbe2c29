#include "base/LYStoreFile.h"

#include "base/LYFileRefusals.h"
#include "base/LYJsonFile.h"

#include <QFileInfo>

LYStoreFile::LYStoreFile(QString path, Rules rules, Validator valid)
    : path_(std::move(path)), rules_(rules), valid_(valid) {}

LYStoreFile::Load LYStoreFile::load(QJsonObject *document) {
    QByteArray bytes;
    QString cause;
    const LYReadStatus status = LYReadStoreFile(path_, rules_.maxBytes, &bytes, &cause);
    if (status == LYReadStatus::Missing)
        return Load::Missing;
    QJsonObject parsed;
    if (status == LYReadStatus::Read) {
        QString parseError;
        if (!LYParseJsonObject(bytes, &parsed, &parseError))
            cause = QStringLiteral("不是有效的 JSON（%1）").arg(parseError);
        else if (!valid_(parsed))
            cause = QStringLiteral("内容不符合设置的格式");
        else {
            *document = parsed;
            return Load::Loaded;
        }
    }
    blocked_ = true;
    LYReportFileRefusal(path_, cause + QStringLiteral("；原文件已保留，本次运行不会写入它"));
    return Load::Blocked;
}

LYStoreFile::Write LYStoreFile::write(const QJsonObject &document, QString *message) const {
    if (blocked_)
        return Write::Blocked;
    if (!valid_(document))
        return Write::Invalid;
    const QByteArray bytes = LYPrettyJson(document);
    QString reason;
    if (!LYReadableJsonFile(bytes, rules_.maxBytes, &reason)) {
        *message = QStringLiteral("设置文件“%1”保存后将无法读回（%2），未保存。").arg(path_, reason);
        return Write::Unreadable;
    }
    if (!LYCreateFolders(QFileInfo(path_).absolutePath(), message))
        return Write::NoFolder;
    if (!LYWriteStoreFile(path_, bytes, message))
        return Write::Failed;
    return Write::Written;
}
