/*
 * Pins down which settings documents WSValid accepts and which windows WSExcluded leaves out. The
 * validity table starts from the default settings and describes each case as an edit with the
 * expected answer. The exclusion tests pair a list of rules with a window made of a bundle ID and
 * a title. A last test shows that ignoring case depends on the user's locale, so it pins the
 * locale instead of using the machine's.
 */
#include "windowswitcher/WSDocument.h"
#include "catalog/LYWindowItem.h"
#include "support/LYDocumentCases.h"
#include "support/LYPinnedLocale.h"
#include "windowswitcher/WSExclusions.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

QJsonObject key(int code, double modifiers) {
    return {{"key", code}, {"modifiers", modifiers}};
}

// The match values as the exclusion cases use them: 0 looks for the title text anywhere, 1 wants
// the whole title, and 2 treats the text as a pattern.
QJsonObject rule(const QString &bundleID, const QString &title, int match) {
    return {{"bundleID", bundleID}, {"title", title}, {"match", match}};
}

// Repeats one identical rule, which is enough to test the length limit. It also means that
// duplicate rules are valid.
QJsonArray rules(int count, const QJsonObject &each) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(each);
    return list;
}

// Doubles, ready for JSON. The cases combine them with + instead of |, which gives the same result
// because each is a separate bit: command + shift is 1048576 + 131072 = 1179648.
constexpr double command = 1048576, shift = 131072, option = 524288, capsLock = 65536;

} // namespace

TEST(WSDocument, ValidAcceptsExactlyTheDocument) {
    // Limits are tried from both sides: heights 80 and 300 pass while 79 and 301 fail, and 200
    // rules pass while 201 fail. Types are strict for "enabled", where 1 is not true, but a tint
    // accepts Booleans as numbers. A trigger needs a modifier other than Shift; a binding may have
    // Shift alone or none. Two bindings may not share a key, though a binding may use a trigger's.
    // Unknown keys pass at the top level and in "mouse", but not in "bindings".
    LYExpectValidity(
        WSDefaultSettings(), WSValid,
        {
            {"unknown keys kept unchecked", LYSetKey("future", QJsonArray{1, "x"}), true},
            {"schemaVersion 2", LYSetKey("schemaVersion", 2), false},
            {"schemaVersion true", LYSetKey("schemaVersion", true), false},
            {"enabled as 1", LYSetKey("enabled", 1), false},
            {"dark missing", LYSetKey("dark", QJsonValue::Undefined), false},
            {"height 120.5", LYSetKey("height", 120.5), false},
            {"height true", LYSetKey("height", true), false},
            {"height as text", LYSetKey("height", "120"), false},
            {"height 80", LYSetKey("height", 80), true},
            {"height 300", LYSetKey("height", 300), true},
            {"height 79", LYSetKey("height", 79), false},
            {"height 301", LYSetKey("height", 301), false},
            {"controls -1", LYSetKey("controls", -1), false},
            {"glass -1", LYSetKey("glass", -1), false},
            {"glass 20", LYSetKey("glass", 20), true},
            {"gesture -1", LYSetKey("gesture", -1), false},
            {"gesture 4", LYSetKey("gesture", 4), true},
            {"swipeFingers 1", LYSetKey("swipeFingers", 1), false},
            {"swipeFingers 3", LYSetKey("swipeFingers", 3), true},
            {"trigger Shift only", LYSetKeyIn("all", "modifiers", shift), false},
            {"trigger without modifiers", LYSetKeyIn("all", "modifiers", 0), false},
            {"trigger with Caps Lock", LYSetKeyIn("all", "modifiers", command + capsLock), false},
            {"trigger key 128", LYSetKeyIn("current", "key", 128), false},
            {"trigger screen 3", LYSetKeyIn("current", "screen", 3), false},
            {"trigger live as 0", LYSetKeyIn("current", "live", 0), false},
            {"trigger sticky missing", LYSetKeyIn("all", "sticky", QJsonValue::Undefined), false},
            {"current is the reverse of all", LYSetKeyIn("current", "key", 48), false},
            {"current overlaps with Shift added",
             [](QJsonObject &d) {
                 // Both edits act on the same document. "current" becomes ⇧⌘Tab, which is already
                 // taken as the backward form of ⌘Tab in "all", so comparing key and modifiers for
                 // plain equality would miss the clash.
                 LYSetKeyIn("current", "key", 48)(d);
                 LYSetKeyIn("current", "modifiers", command + shift)(d);
             },
             false},
            {"current on Option-Tab",
             [](QJsonObject &d) {
                 // The same key is allowed here because Option and Command differ even when Shift
                 // is left aside.
                 LYSetKeyIn("current", "key", 48)(d);
                 LYSetKeyIn("current", "modifiers", option)(d);
             },
             true},
            {"binding Shift only", LYSetKeyIn("bindings", "close", key(13, shift)), true},
            {"binding without modifiers", LYSetKeyIn("bindings", "close", key(13, 0)), true},
            {"binding with Caps Lock", LYSetKeyIn("bindings", "close", key(13, command + capsLock)), false},
            {"binding on a trigger's keys", LYSetKeyIn("bindings", "next", key(48, command)), true},
            {"two bindings on ⌘W", LYSetKeyIn("bindings", "hideApp", key(13, command)), false},
            {"binding under an unknown word", LYSetKeyIn("bindings", "quit", key(1, command)), false},
            {"bindings not an object", LYSetKey("bindings", QJsonArray()), false},
            {"mouse without scrollDown", LYSetKeyIn("mouse", "scrollDown", QJsonValue::Undefined), false},
            {"mouse with an extra key", LYSetKeyIn("mouse", "back", "garbage"), true},
            {"mouse right garbage", LYSetKeyIn("mouse", "right", "garbage"), false},
            {"tint of three", LYSetKey("tint", QJsonArray{0, 0, 0}), false},
            {"tint with 1.2", LYSetKey("tint", QJsonArray{0, 0, 1.2, 1}), false},
            {"tint of zeros", LYSetKey("tint", QJsonArray{0, 0, 0, 0}), true},
            {"tint with Booleans counted as 1 and 0", LYSetKey("tint", QJsonArray{true, false, 0.5, 1}),
             true},
            {"tint with text", LYSetKey("tint", QJsonArray{"0", 0, 0, 0}), false},
            {"200 rules", LYSetKey("exclusions", rules(200, rule("com.a", "", 0))), true},
            {"201 rules", LYSetKey("exclusions", rules(201, rule("com.a", "", 0))), false},
            {"rule with an empty bundleID", LYSetKey("exclusions", QJsonArray{rule("", "x", 0)}), false},
            {"rule with match 3", LYSetKey("exclusions", QJsonArray{rule("com.a", "x", 3)}), false},
            {"rule with a numeric title",
             LYSetKey("exclusions",
                      QJsonArray{QJsonObject{{"bundleID", "com.a"}, {"title", 1}, {"match", 0}}}),
             false},
            {"pattern that does not compile", LYSetKey("exclusions", QJsonArray{rule("com.a", "(", 2)}),
             false},
            {"the same text as a plain title", LYSetKey("exclusions", QJsonArray{rule("com.a", "(", 0)}),
             true},
            {"pattern that compiles", LYSetKey("exclusions", QJsonArray{rule("com.a", "^doc.*", 2)}), true},
        });
    // An empty object lacks the required keys, and a valid document wrapped in an array is still
    // not an object at the top level.
    EXPECT_FALSE(WSValid(QJsonObject()));
    EXPECT_FALSE(WSValid(QJsonArray{WSDefaultSettings()}));
    // Switching is off by default, so tests that need it on have to set it themselves.
    EXPECT_FALSE(WSDefaultSettings().value("enabled").toBool());
}

TEST(WSDocument, ExcludedByTheFirstApplyingRule) {
    // Fills in only the two fields that the rules here compare; the rest of the item keeps its
    // defaults.
    const auto window = [](const char *bundleID, const char *title) {
        LYWindowItem item;
        item.bundleID = bundleID;
        item.title = QString::fromUtf8(title);
        return item;
    };
    // An empty title text matches any title, even under match 1, where "Anything" would not equal
    // it. A rule that does not apply does not end the search: "x" fails and the next rule, "one",
    // still excludes. The pattern "(" must not fall back to plain text, which is why the window's
    // title is exactly "(". In "(a+)+$" the nested repeats can be split in exponentially many ways
    // before the final "!" defeats them, so the check must return false without hanging.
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

// In Turkish, İ lower-cases to a plain i, so "DİSK" contains "disk". Elsewhere it becomes i
// followed by a combining dot, which stands between the i and the s and breaks the match.
TEST(WSDocument, ContainsFoldsCaseByTheUsersLocale) {
    LYWindowItem item;
    item.bundleID = "com.a";
    item.title = QString::fromUtf8("DİSK");
    const QJsonArray rules{rule("com.a", "disk", 0)};
    {
        // The inner block ends the Turkish pin before the English one is made, so the two do not
        // overlap.
        LYPinnedLocale turkish("tr_TR", "UTC");
        EXPECT_TRUE(WSExcluded(item, rules));
    }
    LYPinnedLocale english("en_US", "UTC");
    EXPECT_FALSE(WSExcluded(item, rules));
}
