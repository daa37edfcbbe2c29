#include "base/LYStoreFile.h"

#include "base/LYJsonFile.h"

#include <QFileInfo>
#include <unistd.h>

LYStoreFile::LYStoreFile(QString path, Rules rules, Validator valid)
    : path_(std::move(path)), rules_(rules), valid_(valid) {}

LYStoreFile::Load LYStoreFile::load(QJsonObject *document) {
    QByteArray bytes;
    QString message;
    const LYReadStatus status =
        rules_.followLinks ? LYReadBoundedFile(path_, rules_.maxBytes, &bytes, &message)
                           : LYReadOwnedFileNoFollow(path_, rules_.maxBytes, ::geteuid(), &bytes, &message);
    if (status == LYReadStatus::Missing)
        return Load::Missing;
    QJsonObject parsed;
    if (status == LYReadStatus::Read && LYParseJsonObject(bytes, &parsed, &message) && valid_(parsed)) {
        *document = parsed;
        return Load::Loaded;
    }
    blocked_ = true;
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
    if (!LYWriteFileAtomically(path_, bytes, message))
        return Write::Failed;
    return Write::Written;
}
