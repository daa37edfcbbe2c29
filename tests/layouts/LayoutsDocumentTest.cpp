/*
 * Checks the functions that reshape the contents of "layouts.json", with plain JSON values and no
 * page or desktop. Records of live windows are turned into application rules, merged into stored
 * rules or stripped to the stored keys, and older documents are converted in place. The last tests
 * cover copying, error filling and the limit on regular expression work. Most comparisons go
 * through ids(), which shows both which rules remain and their order.
 */
#include "LayoutsFixtures.h"

#include "base/QYRegex.h"
#include "layouts/QYEngine.h"
#include "layouts/QYLayoutsDocument.h"

#include <gtest/gtest.h>
#include <limits>

using namespace layouts_test;

namespace {

// Carries "pid" and "element", which must not reach a stored rule, and a pattern and an exclusive
// flag that differ from the values an application rule gets, so a test can see them being reset.
QJsonObject liveWindow(const QString &id, const QString &bundleID, const QString &title) {
    return QJsonObject{{"id", id},
                       {"bundleID", bundleID},
                       {"appName", bundleID},
                       {"pid", 42},
                       {"title", title},
                       {"document", ""},
                       {"role", "AXWindow"},
                       {"subrole", "AXStandardWindow"},
                       {"identifier", ""},
                       {"x", 1},
                       {"y", 2},
                       {"width", 300},
                       {"height", 200},
                       {"displayID", "display-1"},
                       {"pattern", "old"},
                       {"exclusive", true},
                       {"element", "ax:7"}};
}

// A rule without an ID adds an empty string instead of being skipped, so the list has one item per
// rule.
QStringList ids(const QJsonArray &rules) {
    QStringList out;
    for (const QJsonValue &rule : rules)
        out << rule.toObject().value("id").toString();
    return out;
}

} // namespace

// A record with an empty bundle ID and a value that is no object are both passed over without
// failing the others.
TEST(LayoutsDocument, ApplicationRecordsKeepTheFirstWindowOfEachApplication) {
    const QJsonArray rules = QYEngine::applicationRecords({
        liveWindow("A1", "com.example.a", "first"),
        liveWindow("B1", "com.example.b", "other"),
        liveWindow("A2", "com.example.a", "second"),
        QJsonObject{{"id", "N"}, {"bundleID", ""}},
        QJsonValue("not a record"),
    });
    EXPECT_EQ(ids(rules), (QStringList{"A1", "B1"}));
    const QJsonObject a = rules.at(0).toObject();
    // The live record had no scope, the pattern "old" and exclusive true, so these three values
    // come from the conversion. The title is kept as it was.
    EXPECT_EQ(a.value("matchScope"), "application");
    EXPECT_EQ(a.value("exclusive"), false);
    EXPECT_EQ(a.value("pattern"), "");
    EXPECT_EQ(a.value("title"), "first");
    EXPECT_FALSE(a.contains("pid"));
    EXPECT_FALSE(a.contains("element"));
}

TEST(LayoutsDocument, SanitizedWindowKeepsOnlyTheWhitelistAndLabelIsCopiedByRules) {
    QJsonObject record = liveWindow("A1", "com.example.a", "t");
    record.insert("label", "mine");
    const QJsonObject sanitized = QYSanitizedWindow(record);
    EXPECT_FALSE(sanitized.contains("label"));
    EXPECT_FALSE(sanitized.contains("pid"));
    // The record has 17 keys plus the label, 18 in all, so 15 must remain.
    EXPECT_EQ(sanitized.size(), record.size() - 3); // pid, element, label
    // Sanitizing drops the label, so the conversion to a rule has to copy it from the record
    // separately.
    EXPECT_EQ(QYEngine::applicationRecords({record}).at(0).toObject().value("label"), "mine");
}

TEST(LayoutsDocument, MergeReplacesInPlaceKeepingIdAndLabelOrAppends) {
    QJsonObject a = rule("r1", "com.example.a");
    a.insert("label", "编辑器");
    const QJsonArray stored{a, rule("r2", "com.example.b")};

    // The match is by bundle ID: the new record takes the place of "r1", with its fresh title but
    // the old ID and label, so the user's own name for a rule survives storing again.
    const QJsonArray merged = QYEngine::mergedWindows({liveWindow("new", "com.example.a", "fresh")}, stored);
    EXPECT_EQ(ids(merged), (QStringList{"r1", "r2"}));
    EXPECT_EQ(merged.at(0).toObject().value("title"), "fresh");
    EXPECT_EQ(merged.at(0).toObject().value("label"), "编辑器");

    // No stored rule has this bundle ID, so the record goes to the end under its own ID.
    const QJsonArray appended = QYEngine::mergedWindows({liveWindow("c1", "com.example.c", "c")}, stored);
    EXPECT_EQ(ids(appended), (QStringList{"r1", "r2", "c1"}));
    EXPECT_EQ(stored.at(0).toObject().value("title"), "Window"); // the input is untouched
}

TEST(LayoutsDocument, LegacyConversionsAndHotkeyFilter) {
    // Both rules lack the application scope and belong to one application, so the conversion must
    // reduce them to the first.
    QJsonArray profiles{profile("P1", {display("d")},
                                {rule("A1", "com.example.a", false), rule("A2", "com.example.a", false)})};
    // at() returns a copy, so the changed object has to be put back into the array below.
    QJsonObject first = profiles.at(0).toObject();
    first.insert("actions", QJsonArray{1, 2});
    profiles[0] = first;
    QYRemoveLegacyActions(profiles);
    QYConvertProfiles(profiles);
    const QJsonObject converted = profiles.at(0).toObject();
    EXPECT_FALSE(converted.contains("actions"));
    EXPECT_EQ(ids(converted.value("windows").toArray()), QStringList{"A1"});

    // "launchAll" is no longer an action and must go, while the other entries keep their values
    // untouched.
    QJsonObject settings{{"hotkeys", QJsonObject{{"menu", 1}, {"launchAll", 2}, {"storeAll", 3}}}};
    QYFilterHotkeys(settings);
    EXPECT_EQ(settings.value("hotkeys"), (QJsonObject{{"menu", 1}, {"storeAll", 3}}));
    // A value that is no object is replaced by an empty object, so later readers find the expected
    // type.
    settings.insert("hotkeys", "broken");
    QYFilterHotkeys(settings);
    EXPECT_EQ(settings.value("hotkeys"), QJsonObject());
}

TEST(LayoutsDocument, DeepCopyRefusesWhatCannotBeJsonAndFailFillsTheDomain) {
    EXPECT_TRUE(QYDeepCopy(QJsonArray{1}).has_value());
    // A bare text or null is refused even though it is a valid JSON value; the array above is
    // accepted. NaN is refused because JSON has no way to write it.
    EXPECT_FALSE(QYDeepCopy(QJsonValue("text")).has_value());
    EXPECT_FALSE(QYDeepCopy(QJsonValue()).has_value());
    EXPECT_FALSE(QYDeepCopy(QJsonArray{std::numeric_limits<double>::quiet_NaN()}).has_value());

    LYError error;
    // Returns false so that a caller can fill the error and fail in one statement. Without a
    // description a general one is used, and a null error pointer is allowed.
    EXPECT_FALSE(QYFail(&error, 13));
    EXPECT_EQ(error, (LYError{QYErrorDomain, 13, "操作失败"}));
    EXPECT_FALSE(QYFail(nullptr, 13, "x"));
}

TEST(LayoutsRegex, FindsAnywhereAndBoundsCatastrophicBacktracking) {
    const auto inbox = QYRegex::compile("^Inbox", nullptr);
    ASSERT_TRUE(inbox.has_value());
    EXPECT_TRUE(inbox->isFoundIn("Inbox – Mail"));
    EXPECT_FALSE(inbox->isFoundIn("Sent"));
    // The search is not tied to the start of the text; the "^" in the pattern above is what does
    // that.
    EXPECT_TRUE(QYRegex::compile("Plan", nullptr)->isFoundIn("Project Plan.txt"));

    // Exponential on a near miss; without the work limit this would not return.
    const auto evil = QYRegex::compile("^(a+)+$", nullptr);
    LYError error;
    // A run of 64 letters can be split into groups in 2^63 ways, and the final "b" makes each of
    // them fail.
    EXPECT_FALSE(evil->isFoundIn(QString(64, 'a') + "b", &error));
    // A plain mismatch returns false as well, so the error is what tells a stopped search from a
    // text that does not match.
    EXPECT_TRUE(error.description.contains("U_REGEX_TIME_OUT")) << error.description.toStdString();
}
