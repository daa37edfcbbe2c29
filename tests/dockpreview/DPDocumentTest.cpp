/*
 * Feeds the settings validator DPValid a table of small edits to the default settings and checks
 * its verdict on each one. A row names the edit, gives the setter that makes it and says whether
 * the result must still be valid. LYExpectValidity takes the defaults, the validator and the
 * table, and two checks after it cover an empty object and the defaults themselves.
 */
#include "dockpreview/DPDocument.h"

#include "support/LYDocumentCases.h"

#include <QJsonArray>

namespace {

// Builds count distinct identifiers, com.example.0 up to com.example.(count - 1), so the rows for
// 200 and 201 exclusions differ in length and not through duplicates or empty entries.
QJsonArray bundles(int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("com.example.%1").arg(i));
    return list;
}

} // namespace

TEST(DPDocument, ValidAcceptsExactlyTheDocument) {
    // Several limits are tried from both sides: height 79 fails and 80 passes, delay 1.5 passes
    // and 1.51 fails. Types are strict, so 1 will not do for enabled nor true for height. An
    // Undefined value makes the key missing, which fails, while an extra key passes both at the
    // top level and inside mouse.
    LYExpectValidity(
        DPDefaultSettings(), DPValid,
        {
            {"unknown top-level key", LYSetKey("future", "x"), true},
            {"schemaVersion 2", LYSetKey("schemaVersion", 2), false},
            {"enabled as 1", LYSetKey("enabled", 1), false},
            {"coverTooltip missing", LYSetKey("coverTooltip", QJsonValue::Undefined), false},
            {"mediaEnabled as text", LYSetKey("mediaEnabled", "true"), false},
            {"height -1", LYSetKey("height", -1), false},
            {"height 150.5", LYSetKey("height", 150.5), false},
            {"height 79", LYSetKey("height", 79), false},
            {"height 80", LYSetKey("height", 80), true},
            {"height 300", LYSetKey("height", 300), true},
            {"height true", LYSetKey("height", true), false},
            {"controls -1", LYSetKey("controls", -1), false},
            {"glass -1", LYSetKey("glass", -1), false},
            {"clickBehavior -1", LYSetKey("clickBehavior", -1), false},
            {"clickBehavior 3", LYSetKey("clickBehavior", 3), true},
            {"delay -1", LYSetKey("delay", -1), false},
            {"delay 1.5", LYSetKey("delay", 1.5), true},
            {"delay 0.37 need not be whole", LYSetKey("delay", 0.37), true},
            {"delay 1.51", LYSetKey("delay", 1.51), false},
            {"swipeFingers 1", LYSetKey("swipeFingers", 1), false},
            {"swipeFingers 4", LYSetKey("swipeFingers", 4), false},
            {"mouse middle forceQuit", LYSetKeyIn("mouse", "middle", "forceQuit"), false},
            {"mouse without rightSwipe", LYSetKeyIn("mouse", "rightSwipe", QJsonValue::Undefined), false},
            {"mouse with a ninth key", LYSetKeyIn("mouse", "back", "whatever"), true},
            {"mouse not an object", LYSetKey("mouse", QJsonArray()), false},
            {"iconScrollUp quit", LYSetKey("iconScrollUp", "quit"), false},
            {"iconScrollDown hideApp", LYSetKey("iconScrollDown", "hideApp"), true},
            {"tint of three", LYSetKey("tint", QJsonArray{0, 0, 0}), false},
            {"tint with 1.2", LYSetKey("tint", QJsonArray{0, 0, 1.2, 1}), false},
            {"tint with a Boolean", LYSetKey("tint", QJsonArray{true, 0, 0, 1}), false},
            {"tint of four within 0..1", LYSetKey("tint", QJsonArray{0, 0.5, 1, 0.25}), true},
            {"200 exclusions", LYSetKey("exclusions", bundles(200)), true},
            {"201 exclusions", LYSetKey("exclusions", bundles(201)), false},
            {"an empty exclusion", LYSetKey("exclusions", QJsonArray{"com.a", ""}), false},
            {"a duplicated exclusion", LYSetKey("exclusions", QJsonArray{"com.a", "com.a"}), true},
            {"a numeric exclusion", LYSetKey("exclusions", QJsonArray{1}), false},
        });
    // Missing keys are not filled in from the defaults, so an empty object is refused.
    EXPECT_FALSE(DPValid(QJsonObject()));
    EXPECT_FALSE(DPDefaultSettings().value("enabled").toBool());
}
