/*
 * Loads and saves one JSON settings file, and refuses to overwrite one it could not make sense of.
 * A load reads, parses and validates, and a failure other than a missing file sets the flag that
 * write tests first. A write checks the document and then its bytes before it touches the disk,
 * then makes the folder, then replaces the file.
 */
#include "base/LYStoreFile.h"

#include "base/LYEchoedText.h"
#include "base/LYFileRefusals.h"
#include "base/LYJsonFile.h"

#include <QFileInfo>

LYStoreFile::LYStoreFile(QString path, Rules rules, Validator valid)
    : path_(std::move(path)), rules_(rules), valid_(valid) {}

namespace {

// Why bytes are not a document of the store; empty when they are one.
QString documentFault(const QByteArray &bytes, LYStoreFile::Validator valid, QJsonObject *document) {
    QString parseError;
    if (!LYParseJsonObject(bytes, document, &parseError))
        return QStringLiteral("不是有效的 JSON（%1）").arg(parseError);
    if (!valid(*document))
        return QStringLiteral("内容不符合设置的格式");
    return {};
}

} // namespace

LYStoreFile::Load LYStoreFile::load(QJsonObject *document) {
    QByteArray bytes;
    QString cause;
    const LYReadStatus status = LYReadStoreFile(path_, rules_.maxBytes, &bytes, &cause);
    if (status == LYReadStatus::Missing)
        return Load::Missing;
    if (status == LYReadStatus::Read) {
        // Parsed into a local, so the caller's document changes only when the load succeeds.
        QJsonObject parsed;
        cause = documentFault(bytes, valid_, &parsed);
        if (cause.isEmpty()) {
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
    // The same limit as in load, so a document grown past maxBytes is refused here instead of
    // blocking the store at its next load.
    if (!LYReadableJsonFile(bytes, rules_.maxBytes, &reason)) {
        *message =
            QStringLiteral("设置文件“%1”保存后将无法读回（%2），未保存。").arg(LYEchoedText(path_), reason);
        return Write::Unreadable;
    }
    if (!LYCreateFolders(QFileInfo(path_).absolutePath(), message))
        return Write::NoFolder;
    if (!LYWriteStoreFile(path_, bytes, message))
        return Write::Failed;
    return Write::Written;
}
