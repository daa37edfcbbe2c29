#include "base/LYFileRefusals.h"

#include "base/Dispatch.h"
#include "base/LYJsonFile.h"
#include "base/LYNotificationCenter.h"

#include <QHash>
#include <QVariantMap>

namespace {

// A file read again and again (another application's preferences, at every
// rebuild of a list) is told once for each cause, not once for each read.
bool toldBefore(const QString &path, const QString &cause) {
    static QHash<QString, QString> told; // main thread only
    const auto found = told.constFind(path);
    if (found != told.constEnd() && *found == cause)
        return true;
    told.insert(path, cause);
    return false;
}

} // namespace

QString LYFileRefusalText(const QString &path, const QString &cause) {
    return LYFileErrorText(QStringLiteral("无法使用文件"), path, cause);
}

void LYReportFileRefusal(const QString &path, const QString &cause) {
    const auto post = [path, cause] {
        if (toldBefore(path, cause))
            return;
        LYNotificationCenter::defaultCenter().post(
            LYFileRefusedNotification, nullptr, {{QStringLiteral("text"), LYFileRefusalText(path, cause)}});
    };
    if (LYIsMainThread())
        post();
    else
        LYMainAsync(post);
}
