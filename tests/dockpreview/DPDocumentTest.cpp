#include "dockpreview/DPDocument.h"

#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Change = std::function<void(QJsonObject &)>;

Change set(const char *key, const QJsonValue &value) {
    return [key, value](QJsonObject &d) { d[key] = value; };
}

Change drop(const char *key) {
    return [key](QJsonObject &d) { d.remove(key); };
}

Change setMouse(const char *key, const QJsonValue &value) {
    return [=](QJsonObject &d) {
        QJsonObject mouse = d.value("mouse").toObject();
        value.isUndefined() ? void(mouse.remove(key)) : void(mouse[key] = value);
        d["mouse"] = mouse;
    };
}

QJsonArray bundles(int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("com.example.%1").arg(i));
    return list;
}

} // namespace

TEST(DPDocument, ValidAcceptsExactlyTheDocument) {
    const struct {
        const char *name;
        Change change;
        bool valid;
    } cases[] = {
        {"defaults", [](QJsonObject &) {}, true},
        {"unknown top-level key", set("future", "x"), true},
        {"schemaVersion 2", set("schemaVersion", 2), false},
        {"enabled as 1", set("enabled", 1), false},
        {"coverTooltip missing", drop("coverTooltip"), false},
        {"mediaEnabled as text", set("mediaEnabled", "true"), false},
        {"height -1", set("height", -1), false},
        {"height 150.5", set("height", 150.5), false},
        {"height 79", set("height", 79), false},
        {"height 80", set("height", 80), true},
        {"height 300", set("height", 300), true},
        {"height true", set("height", true), false},
        {"controls -1", set("controls", -1), false},
        {"glass -1", set("glass", -1), false},
        {"clickBehavior -1", set("clickBehavior", -1), false},
        {"clickBehavior 3", set("clickBehavior", 3), true},
        {"delay -1", set("delay", -1), false},
        {"delay 1.5", set("delay", 1.5), true},
        {"delay 0.37 need not be whole", set("delay", 0.37), true},
        {"delay 1.51", set("delay", 1.51), false},
        {"swipeFingers 1", set("swipeFingers", 1), false},
        {"swipeFingers 4", set("swipeFingers", 4), false},
        {"mouse middle forceQuit", setMouse("middle", "forceQuit"), false},
        {"mouse without rightSwipe", setMouse("rightSwipe", QJsonValue::Undefined), false},
        {"mouse with a ninth key", setMouse("back", "whatever"), true},
        {"mouse not an object", set("mouse", QJsonArray()), false},
        {"iconScrollUp quit", set("iconScrollUp", "quit"), false},
        {"iconScrollDown hideApp", set("iconScrollDown", "hideApp"), true},
        {"tint of three", set("tint", QJsonArray{0, 0, 0}), false},
        {"tint with 1.2", set("tint", QJsonArray{0, 0, 1.2, 1}), false},
        {"tint with a Boolean", set("tint", QJsonArray{true, 0, 0, 1}), false},
        {"tint of four within 0..1", set("tint", QJsonArray{0, 0.5, 1, 0.25}), true},
        {"200 exclusions", set("exclusions", bundles(200)), true},
        {"201 exclusions", set("exclusions", bundles(201)), false},
        {"an empty exclusion", set("exclusions", QJsonArray{"com.a", ""}), false},
        {"a duplicated exclusion", set("exclusions", QJsonArray{"com.a", "com.a"}), true},
        {"a numeric exclusion", set("exclusions", QJsonArray{1}), false},
    };
    for (const auto &c : cases) {
        QJsonObject document = DPDefaultSettings();
        c.change(document);
        EXPECT_EQ(DPValid(document), c.valid) << c.name;
    }
    EXPECT_FALSE(DPValid(QJsonObject()));
    EXPECT_FALSE(DPDefaultSettings().value("enabled").toBool());
}
