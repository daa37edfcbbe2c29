/*
 * Builds the default settings and checks a settings document key by key. DPValid rejects a value
 * that is not an object, then a wrong schema version, then the switches, then the numbers, action
 * words and lists, stopping at the first failure. DPNum makes the range test for the numbers, and
 * wholeInRange adds that there is no fraction.
 */
#include "dockpreview/DPDocument.h"

#include "base/QLNumber.h"
#include "preview/PreviewActionName.h"
#include "preview/PreviewMouseMap.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace {

constexpr int maximumExclusions = 200;

bool wholeInRange(const QJsonValue &value, double lowest, double highest) {
    // JSON has a single number type, so wholeness is tested by value: 150 passes as a height,
    // 150.5 does not.
    return DPNum(value, lowest, highest) && value.toDouble() == std::trunc(value.toDouble());
}

bool validTint(const QJsonValue &value) {
    // toArray gives an empty array for a value of another type, so the isArray test below is what
    // rejects a string or a missing key.
    const QJsonArray tint = value.toArray();
    return value.isArray() && (tint.size() == 0 || tint.size() == 4) &&
           std::all_of(tint.begin(), tint.end(), [](const QJsonValue &c) { return DPNum(c, 0, 1); });
}

bool validExclusions(const QJsonValue &value) {
    const QJsonArray exclusions = value.toArray();
    // 200 entries pass and 201 fail; duplicates are not looked for.
    return value.isArray() && exclusions.size() <= maximumExclusions &&
           std::all_of(exclusions.begin(), exclusions.end(), [](const QJsonValue &bundleID) {
               return bundleID.isString() && !bundleID.toString().isEmpty();
           });
}

} // namespace

QJsonObject DPDefaultSettings() {
    // A key added here needs its check in DPValid too, and stored documents without that key then
    // fail.
    return QJsonObject{
        {"schemaVersion", 1},
        {"enabled", false},
        {"height", 150},
        {"controls", 2},
        {"glass", 12},
        {"delay", 0.25},
        {"clickBehavior", 0},
        {"swipeFingers", 2},
        {"keepSize", false},
        {"dark", false},
        {"multipleOnly", false},
        {"coverTooltip", true},
        {"live", false},
        {"currentSpace", false},
        {"clickSingleOnly", false},
        {"mediaEnabled", true},
        {"iconScrollUp", "none"},
        {"iconScrollDown", "none"},
        {"tint", QJsonArray()},
        {"exclusions", QJsonArray()},
        {"mouse", PreviewMouseMapDefaults()},
    };
}

bool DPNum(const QJsonValue &value, double lowest, double highest) {
    return QLNumber(value) && value.toDouble() >= lowest && value.toDouble() <= highest;
}

bool DPValid(const QJsonValue &value) {
    if (!value.isObject())
        return false;
    const QJsonObject document = value.toObject();
    if (!DPNum(document.value("schemaVersion"), 1, 1))
        return false;
    // A missing key reads as undefined, which is not a Boolean, so it fails just as a wrong type
    // does.
    for (const char *key : {"enabled", "keepSize", "dark", "multipleOnly", "coverTooltip", "live",
                            "currentSpace", "clickSingleOnly", "mediaEnabled"})
        if (!document.value(key).isBool())
            return false;
    return wholeInRange(document.value("height"), 80, 300) &&
           wholeInRange(document.value("controls"), 0, 2) && wholeInRange(document.value("glass"), 0, 20) &&
           DPNum(document.value("delay"), 0, 1.5) && wholeInRange(document.value("clickBehavior"), 0, 3) &&
           wholeInRange(document.value("swipeFingers"), 2, 3) &&
           LYIsPreviewMouseMap(document.value("mouse")) &&
           LYIsPreviewActionName(document.value("iconScrollUp")) &&
           LYIsPreviewActionName(document.value("iconScrollDown")) && validTint(document.value("tint")) &&
           validExclusions(document.value("exclusions"));
}
