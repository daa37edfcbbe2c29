#include "layouts/QYDisplayConfiguration.h"

#include "base/LYNumberText.h"

#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

bool flag(const QJsonValue &value) {
    return value.isBool() ? value.toBool() : value.toDouble() != 0;
}

QString fingerprintPart(const QJsonObject &display) {
    const auto number = [&](const char *key, int decimals) {
        return LYFormatFixed(display.value(QLatin1String(key)).toDouble(), decimals);
    };
    return QStringLiteral("%1|%2,%3,%4,%5|%6|%7")
        .arg(display.value("id").toString(), number("x", 3), number("y", 3), number("width", 3),
             number("height", 3), number("rotation", 2), flag(display.value("mirror")) ? "1" : "0");
}

} // namespace

QString QYDisplayConfiguration::fingerprint(const QJsonArray &displays) {
    // (id, part): sorted by id; the whole part breaks ties so that the input
    // order never shows, even for two records with one id.
    std::vector<std::pair<QString, QString>> parts;
    for (const QJsonValue &value : displays) {
        const QJsonObject display = value.toObject();
        parts.emplace_back(display.value("id").toString(), fingerprintPart(display));
    }
    std::sort(parts.begin(), parts.end());
    QStringList joined;
    for (const auto &part : parts)
        joined << part.second;
    return joined.join(';');
}
