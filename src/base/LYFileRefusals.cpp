#include "base/LYFileRefusals.h"

#include "base/Dispatch.h"
#include "base/LYJsonFile.h"
#include "base/LYNotificationCenter.h"

#include <QVariantMap>

QString LYFileRefusalText(const QString &path, const QString &cause) {
    return LYFileErrorText(QStringLiteral("无法使用文件"), path, cause);
}

void LYReportFileRefusal(const QString &path, const QString &cause) {
    const QVariantMap info{{QStringLiteral("text"), LYFileRefusalText(path, cause)}};
    const auto post = [info] {
        LYNotificationCenter::defaultCenter().post(LYFileRefusedNotification, nullptr, info);
    };
    if (LYIsMainThread())
        post();
    else
        LYMainAsync(post);
}
