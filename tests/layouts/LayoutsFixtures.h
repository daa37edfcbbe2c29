/*
 * Builds the JSON pieces of a layouts document from the inside out: displays and rules go into a
 * profile, and a profile into a document. Each call returns a new object, so a test can change its
 * copy freely.
 */
#pragma once

#include "support/LYFileSizeLimit.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Small documents of "layouts.json" that tests bend one key at a time.
namespace layouts_test {

// The default frame is the one written into the fingerprint of profile().
inline QJsonObject display(const QString &id, double x = 0, double y = 0, double width = 1512,
                           double height = 982) {
    return QJsonObject{{"id", id},      {"name", "内建显示器"}, {"x", x},
                       {"y", y},        {"width", width},       {"height", height},
                       {"rotation", 0}, {"mirror", 0},          {"main", 1}};
}

// Without the application scope the "matchScope" key is left out altogether, which gives a rule
// for a single window.
inline QJsonObject rule(const QString &id, const QString &bundleID, bool applicationScope = true) {
    QJsonObject rule{
        {"id", id}, {"bundleID", bundleID}, {"appName", bundleID}, {"title", "Window"}, {"x", 10},
        {"y", 20},  {"width", 800},         {"height", 600},       {"pattern", ""},     {"exclusive", false}};
    if (applicationScope)
        rule.insert("matchScope", "application");
    return rule;
}

// The fingerprint is fixed text and does not follow the displays passed in. It fits one display
// "display-1" at 0,0 with 1512 by 982 points, so a test with other displays must replace it if it
// matters.
inline QJsonObject profile(const QString &id, const QJsonArray &displays, const QJsonArray &windows) {
    return QJsonObject{{"id", id},
                       {"name", "1 台显示器"},
                       {"fingerprint", "display-1|0.000,0.000,1512.000,982.000|0.00|0"},
                       {"displays", displays},
                       {"windows", windows}};
}

// One profile with one display and one rule for "com.example.a".
inline QJsonObject document(int schema = 3) {
    const QJsonArray profiles{profile("P1", {display("display-1")}, {rule("R1", "com.example.a")})};
    return QJsonObject{{"schemaVersion", schema}, {"profiles", profiles}, {"settings", QJsonObject()}};
}

// Bytes that are not valid JSON give an empty object, so lookups then return defaults and no error
// is reported here.
inline QJsonObject parse(const QByteArray &bytes) {
    return QJsonDocument::fromJson(bytes).object();
}

using FileSizeLimit = LYFileSizeLimit;

} // namespace layouts_test
