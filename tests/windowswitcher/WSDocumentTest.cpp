#include "windowswitcher/WSDocument.h"
#include "catalog/LYWindowItem.h"
#include "support/LYPinnedLocale.h"
#include "windowswitcher/WSExclusions.h"

#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Change = std::function<void(QJsonObject &)>;

Change set(const char *key, const QJsonValue &value) {
    return [key, value](QJsonObject &d) { d[key] = value; };
}

// Changes one key of a nested object ("all", "current", "mouse", "bindings").
Change setIn(const char *object, const char *key, const QJsonValue &value) {
    return [=](QJsonObject &d) {
        QJsonObject inner = d.value(object).toObject();
        inner[key] = value;
        d[object] = inner;
    };
}

Change removeIn(const char *object, const char *key) {
    return [=](QJsonObject &d) {
        QJsonObject inner = d.value(object).toObject();
        inner.remove(key);
        d[object] = inner;
    };
}

QJsonObject key(int code, double modifiers) {
    return {{"key", code}, {"modifiers", modifiers}};
}

QJsonObject rule(const QString &bundleID, const QString &title, int match) {
    return {{"bundleID", bundleID}, {"title", title}, {"match", match}};
}

QJsonArray rules(int count, const QJsonObject &each) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(each);
    return list;
}

constexpr double command = 1048576, shift = 131072, option = 524288, capsLock = 65536;

} // namespace

TEST(WSDocument, ValidAcceptsExactlyTheDocument) {
    const struct {
        const char *name;
        Change change;
        bool valid;
    } cases[] = {
        {"defaults", [](QJsonObject &) {}, true},
        {"unknown keys kept unchecked", set("future", QJsonArray{1, "x"}), true},
        {"schemaVersion 2", set("schemaVersion", 2), false},
        {"schemaVersion true", set("schemaVersion", true), false},
        {"enabled as 1", set("enabled", 1), false},
        {"dark missing", [](QJsonObject &d) { d.remove("dark"); }, false},
        {"height 120.5", set("height", 120.5), false},
        {"height true", set("height", true), false},
        {"height as text", set("height", "120"), false},
        {"height 80", set("height", 80), true},
        {"height 300", set("height", 300), true},
        {"height 79", set("height", 79), false},
        {"height 301", set("height", 301), false},
        {"controls -1", set("controls", -1), false},
        {"glass -1", set("glass", -1), false},
        {"glass 20", set("glass", 20), true},
        {"gesture -1", set("gesture", -1), false},
        {"gesture 4", set("gesture", 4), true},
        {"swipeFingers 1", set("swipeFingers", 1), false},
        {"swipeFingers 3", set("swipeFingers", 3), true},
        {"trigger Shift only", setIn("all", "modifiers", shift), false},
        {"trigger without modifiers", setIn("all", "modifiers", 0), false},
        {"trigger with Caps Lock", setIn("all", "modifiers", command + capsLock), false},
        {"trigger key 128", setIn("current", "key", 128), false},
        {"trigger screen 3", setIn("current", "screen", 3), false},
        {"trigger live as 0", setIn("current", "live", 0), false},
        {"trigger sticky missing", removeIn("all", "sticky"), false},
        {"current is the reverse of all", setIn("current", "key", 48), false},
        {"current overlaps with Shift added",
         [](QJsonObject &d) {
             setIn("current", "key", 48)(d);
             setIn("current", "modifiers", command + shift)(d);
         },
         false},
        {"current on Option-Tab",
         [](QJsonObject &d) {
             setIn("current", "key", 48)(d);
             setIn("current", "modifiers", option)(d);
         },
         true},
        {"binding Shift only", setIn("bindings", "close", key(13, shift)), true},
        {"binding without modifiers", setIn("bindings", "close", key(13, 0)), true},
        {"binding with Caps Lock", setIn("bindings", "close", key(13, command + capsLock)), false},
        {"binding on a trigger's keys", setIn("bindings", "next", key(48, command)), true},
        {"two bindings on ⌘W", setIn("bindings", "hideApp", key(13, command)), false},
        {"binding under an unknown word", setIn("bindings", "quit", key(1, command)), false},
        {"bindings not an object", set("bindings", QJsonArray()), false},
        {"mouse without scrollDown", removeIn("mouse", "scrollDown"), false},
        {"mouse with an extra key", setIn("mouse", "back", "garbage"), true},
        {"mouse right garbage", setIn("mouse", "right", "garbage"), false},
        {"tint of three", set("tint", QJsonArray{0, 0, 0}), false},
        {"tint with 1.2", set("tint", QJsonArray{0, 0, 1.2, 1}), false},
        {"tint of zeros", set("tint", QJsonArray{0, 0, 0, 0}), true},
        {"tint with Booleans counted as 1 and 0", set("tint", QJsonArray{true, false, 0.5, 1}), true},
        {"tint with text", set("tint", QJsonArray{"0", 0, 0, 0}), false},
        {"200 rules", set("exclusions", rules(200, rule("com.a", "", 0))), true},
        {"201 rules", set("exclusions", rules(201, rule("com.a", "", 0))), false},
        {"rule with an empty bundleID", set("exclusions", QJsonArray{rule("", "x", 0)}), false},
        {"rule with match 3", set("exclusions", QJsonArray{rule("com.a", "x", 3)}), false},
        {"rule with a numeric title",
         set("exclusions", QJsonArray{QJsonObject{{"bundleID", "com.a"}, {"title", 1}, {"match", 0}}}),
         false},
        {"pattern that does not compile", set("exclusions", QJsonArray{rule("com.a", "(", 2)}), false},
        {"the same text as a plain title", set("exclusions", QJsonArray{rule("com.a", "(", 0)}), true},
        {"pattern that compiles", set("exclusions", QJsonArray{rule("com.a", "^doc.*", 2)}), true},
    };
    for (const auto &c : cases) {
        QJsonObject document = WSDefaultSettings();
        c.change(document);
        EXPECT_EQ(WSValid(document), c.valid) << c.name;
    }
    EXPECT_FALSE(WSValid(QJsonObject()));
    EXPECT_FALSE(WSValid(QJsonArray{WSDefaultSettings()}));
    EXPECT_FALSE(WSDefaultSettings().value("enabled").toBool());
}

TEST(WSDocument, ExcludedByTheFirstApplyingRule) {
    const auto window = [](const char *bundleID, const char *title) {
        LYWindowItem item;
        item.bundleID = bundleID;
        item.title = QString::fromUtf8(title);
        return item;
    };
    const struct {
        const char *name;
        QJsonArray rules;
        LYWindowItem item;
        bool excluded;
    } cases[] = {
        {"empty title excludes every window", {rule("com.a", "", 1)}, window("com.a", "Anything"), true},
        {"only for its application", {rule("com.a", "", 1)}, window("com.b", "Anything"), false},
        {"contains, ignoring case", {rule("com.a", "one", 0)}, window("com.a", "Document One"), true},
        {"contains, another application", {rule("com.a", "one", 0)}, window("com.b", "Document One"), false},
        {"equals, ignoring case", {rule("com.a", "document one", 1)}, window("com.a", "Document One"), true},
        {"equals is not contains", {rule("com.a", "document", 1)}, window("com.a", "Document One"), false},
        {"pattern, ignoring case", {rule("com.a", "^document.*", 2)}, window("com.a", "Document One"), true},
        {"pattern, another application",
         {rule("com.a", "^document.*", 2)},
         window("com.b", "Document One"),
         false},
        {"pattern not found", {rule("com.a", "^one", 2)}, window("com.a", "Document One"), false},
        {"a broken pattern excludes nothing", {rule("com.a", "(", 2)}, window("com.a", "("), false},
        {"a later rule excludes",
         {rule("com.a", "x", 1), rule("com.a", "one", 0)},
         window("com.a", "Document One"),
         true},
        {"a runaway pattern excludes nothing",
         {rule("com.a", "(a+)+$", 2)},
         window("com.a", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!"),
         false},
        {"no rules", {}, window("com.a", "Document One"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WSExcluded(c.item, c.rules), c.excluded) << c.name;
}

TEST(WSDocument, ContainsFoldsCaseByTheUsersLocale) {
    LYWindowItem item;
    item.bundleID = "com.a";
    item.title = QString::fromUtf8("DİSK");
    const QJsonArray rules{rule("com.a", "disk", 0)};
    {
        LYPinnedLocale turkish("tr_TR", "UTC");
        EXPECT_TRUE(WSExcluded(item, rules));
    }
    LYPinnedLocale english("en_US", "UTC");
    EXPECT_FALSE(WSExcluded(item, rules));
}
