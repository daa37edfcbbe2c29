/*
 * Turns a domain name into a file path, reads that file up to a size limit and parses the bytes
 * into a dictionary. A failed read and a failed parse share one refusal path, while a bad name or
 * a missing file gives nullopt without a report and leaves *unreadable as it was.
 */
#include "platform/host/HostPreferences.h"

#include "base/LYFileRefusals.h"
#include "base/LYJsonFile.h"
#include "base/LYPaths.h"
#include "platform/host/LYPropertyListFile.h"

namespace {

// Preference files are small; this bounds what a damaged one can cost.
constexpr qint64 LYPreferencesReadLimit = 16 * 1024 * 1024;

} // namespace

std::optional<QVariantMap> HostPreferences::domain(const QString &name, QString *unreadable) {
    // A slash would let the name lead out of the preferences folder, so it is turned away before a
    // path is built.
    if (name.isEmpty() || name.contains('/'))
        return std::nullopt;
    const QString path = LYPreferencesFolder() + "/" + name + ".plist";
    const auto refuse = [&](const QString &cause) {
        LYReportFileRefusal(path, cause);
        if (unreadable)
            *unreadable = LYFileErrorText(QStringLiteral("无法读取文件"), path, cause);
        return std::nullopt;
    };
    QByteArray bytes;
    QString cause;
    switch (LYReadBoundedFile(path, LYPreferencesReadLimit, &bytes, &cause)) {
    case LYReadStatus::Missing:
        return std::nullopt;
    case LYReadStatus::Failed:
        return refuse(cause);
    case LYReadStatus::Read:
        break;
    }
    QString refusal;
    std::optional<QVariantMap> values = LYPropertyListDictionary(bytes, &refusal);
    if (!values)
        return refuse(refusal);
    return values;
}
