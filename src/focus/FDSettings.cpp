/*
 * Defines what a focus settings document may contain and writes it in completed form.
 * FDDefaultSettings() doubles as the list of allowed keys, which exactKeys() compares with the
 * document before FDValid() checks the types and ranges of the values. FDWrite() fills in a
 * missing corner radius, hands the result to the store file and turns the outcome into an LYError.
 */
#include "focus/FDSettings.h"

#include "base/LYStoreFile.h"
#include "base/QLNumber.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>

namespace {

constexpr int maximumExclusions = 200;
constexpr qsizetype maximumBundleIDLength = 512;

bool numberIn(const QJsonValue &value, double lowest, double highest) {
    return QLNumber(value) && value.toDouble() >= lowest && value.toDouble() <= highest;
}

bool exactKeys(const QJsonObject &document) {
    QStringList keys = FDDefaultSettings().keys();
    if (!document.contains("cornerRadius"))
        keys.removeOne("cornerRadius");
    return document.keys() == keys; // both sorted
}

bool validColor(const QJsonValue &value) {
    const QJsonArray color = value.toArray();
    return value.isArray() && color.size() == 3 &&
           std::all_of(color.begin(), color.end(), [](const QJsonValue &c) { return numberIn(c, 0, 1); });
}

// The length is counted in UTF-16 units, and exactly 512 of them still pass.
bool validBundleID(const QJsonValue &value) {
    const QString bundleID = value.toString();
    return value.isString() && !bundleID.isEmpty() && bundleID.size() <= maximumBundleIDLength &&
           !bundleID.contains('/') &&
           std::none_of(bundleID.begin(), bundleID.end(), [](QChar c) { return c.isSpace(); });
}

// An empty list is valid. More than 200 entries, one bad entry or a repeated one refuse the whole
// list; upper and lower case count as different.
bool validExclusions(const QJsonValue &value) {
    if (!value.isArray())
        return false;
    const QJsonArray list = value.toArray();
    if (list.size() > maximumExclusions)
        return false;
    QSet<QString> seen;
    for (const QJsonValue &entry : list) {
        if (!validBundleID(entry) || seen.contains(entry.toString()))
            return false;
        seen.insert(entry.toString());
    }
    return true;
}

} // namespace

// A key added here becomes compulsory in a document unless exactKeys() exempts it, as it does
// "cornerRadius".
QJsonObject FDDefaultSettings() {
    return QJsonObject{
        {"schemaVersion", 1},
        {"enabled", false},
        {"intensity", 0.65},
        {"animation", 0.36},
        {"color", QJsonArray{0, 0, 0}},
        {"cornerRadius", 10.0},
        {"independentScreens", true},
        {"multiFocus", false},
        {"excludedApplications", QJsonArray()},
    };
}

bool FDValid(const QJsonValue &value) {
    if (!value.isObject())
        return false;
    const QJsonObject document = value.toObject();
    if (!exactKeys(document))
        return false;
    if (document.contains("cornerRadius") && !numberIn(document.value("cornerRadius"), 0, 24))
        return false;
    // Equal bounds admit 1 alone.
    if (!numberIn(document.value("schemaVersion"), 1, 1))
        return false;
    for (const char *key : {"enabled", "independentScreens", "multiFocus"})
        if (!document.value(key).isBool())
            return false;
    return numberIn(document.value("intensity"), 0, 0.9) && numberIn(document.value("animation"), 0, 1) &&
           validColor(document.value("color")) && validExclusions(document.value("excludedApplications"));
}

// Does not validate: a "cornerRadius" that is present passes through even when out of range.
QJsonObject FDNormalized(const QJsonObject &settings) {
    if (settings.contains("cornerRadius"))
        return settings;
    QJsonObject normalized = settings;
    normalized["cornerRadius"] = 10.0;
    return normalized;
}

bool FDWrite(const QJsonObject &settings, const LYStoreFile &file, LYError *error) {
    QString message;
    // The normal form is valid exactly when settings are: the completed
    // "cornerRadius" is within bounds.
    switch (file.write(FDNormalized(settings), &message)) {
    case LYStoreFile::Write::Written:
        return true;
    case LYStoreFile::Write::Blocked:
        return LYFail(error, LYFocusErrorDomain, 1,
                      QStringLiteral("专注设置文件无法读取，已停止保存并保留原文件。请先备份并修复该文件。"));
    case LYStoreFile::Write::Invalid:
        return LYFail(error, LYFocusErrorDomain, 1, QStringLiteral("专注设置格式无效，未保存。"));
    case LYStoreFile::Write::Unreadable:
        return LYFail(error, LYFocusErrorDomain, 1, message);
    case LYStoreFile::Write::NoFolder:
    case LYStoreFile::Write::Failed:
        break;
    }
    // Reached for NoFolder and Failed. In the Cocoa domain, 512 is the code for a write that
    // failed for an unknown reason.
    return LYFail(error, QStringLiteral("NSCocoaErrorDomain"), 512, message);
}
