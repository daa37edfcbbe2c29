#include "layouts/QYEngine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

LiveWindowRecord window(const QString &bundleID, const QString &title,
                        const QString &subrole = "AXStandardWindow") {
    LiveWindowRecord w;
    w.id = "W";
    w.bundleID = bundleID;
    w.appName = bundleID;
    w.pid = 42;
    w.title = title;
    w.role = "AXWindow";
    w.subrole = subrole;
    w.width = 800;
    w.height = 600;
    return w;
}

QJsonObject applicationRule(const QString &id, const QString &bundleID) {
    return QJsonObject{{"id", id},
                       {"bundleID", bundleID},
                       {"matchScope", "application"},
                       {"x", 10},
                       {"y", 20},
                       {"width", 800},
                       {"height", 600},
                       {"pattern", ""},
                       {"exclusive", false}};
}

// A rule of a schema-1 layout: no scope, matched by its window's attributes.
QJsonObject legacyRule(const QString &id, const QString &title) {
    return QJsonObject{{"id", id},       {"bundleID", "com.example.a"},
                       {"title", title}, {"role", "AXWindow"},
                       {"x", 0},         {"y", 0},
                       {"width", 800},   {"height", 600}};
}

QJsonObject with(QJsonObject rule, const QString &key, const QJsonValue &value) {
    rule.insert(key, value);
    return rule;
}

LiveWindowRecord withWindow(LiveWindowRecord w, QString LiveWindowRecord::*field, const QString &value) {
    w.*field = value;
    return w;
}

} // namespace

struct ScoreCase {
    const char *name;
    QJsonObject rule;
    LiveWindowRecord window;
    double score;
};

TEST(RuleMatching, ScoresFollowTheEvidence) {
    const LiveWindowRecord plain = window("com.example.a", "Project Plan.txt");
    const LiveWindowRecord sized = [&] {
        LiveWindowRecord w = withWindow(plain, &LiveWindowRecord::identifier, "editor");
        w.width = 400; // half the saved width: size similarity 0.75
        return w;
    }();
    const QJsonObject inbox = with(with(legacyRule("R", "x"), "pattern", "^Inbox"), "exclusive", true);
    const QJsonObject identified = with(legacyRule("R", "Project Plan.txt"), "identifier", "editor");
    const QJsonObject documented = with(legacyRule("R", "Other"), "document", "file:///plan.txt");
    const ScoreCase cases[] = {
        {"application rule, standard window", applicationRule("A", "com.example.a"), plain, 1},
        {"application rule, window without subrole", applicationRule("A", "com.example.a"),
         window("com.example.a", "t", ""), 1},
        {"application rule, dialog", applicationRule("A", "com.example.a"),
         window("com.example.a", "t", "AXDialog"), 0},
        {"application rule, sheet role", applicationRule("A", "com.example.a"),
         withWindow(plain, &LiveWindowRecord::role, "AXSheet"), 0},
        {"application rule, other application", applicationRule("A", "com.example.a"),
         window("com.example.b", "t"), 0},
        {"rule without bundle id", with(applicationRule("A", ""), "bundleID", ""), window("", "t"), 0},
        {"bundle id that is not text", with(applicationRule("A", ""), "bundleID", 7), window("", "t"), 0},
        {"exclusive pattern matches", inbox, window("com.example.a", "Inbox – Mail"), 0.99},
        {"exclusive pattern misses, identifiers equal", with(inbox, "identifier", "main"),
         withWindow(window("com.example.a", "Sent"), &LiveWindowRecord::identifier, "main"), 0},
        {"exclusive pattern that does not compile", with(inbox, "pattern", "("), window("com.example.a", "("),
         0},
        {"pattern matches", with(legacyRule("R", "x"), "pattern", "Plan"), plain, 0.96},
        {"pattern misses, falls through to the title",
         with(legacyRule("R", "Project Plan.txt"), "pattern", "^Z"), plain, 0.90},
        {"pattern that does not compile falls through",
         with(legacyRule("R", "Project Plan.txt"), "pattern", "("), plain, 0.90},
        {"different roles", with(legacyRule("R", "Project Plan.txt"), "role", "AXPanel"), plain, 0},
        {"different subroles", with(legacyRule("R", "Project Plan.txt"), "subrole", "AXDialog"), plain, 0},
        {"different documents", with(identified, "document", "file:///a"),
         withWindow(plain, &LiveWindowRecord::document, "file:///b"), 0},
        {"identifier and document equal", with(identified, "document", "file:///a"),
         withWindow(withWindow(plain, &LiveWindowRecord::identifier, "editor"), &LiveWindowRecord::document,
                    "file:///a"),
         1},
        {"identifier equal, title equal, size half", identified, sized, 0.90 + 0.05 + 0.03 * 0.75},
        {"identifier equal, both titles empty", with(identified, "title", ""),
         withWindow(sized, &LiveWindowRecord::title, ""), 0.90 + 0.03 * 0.75},
        {"identifier equal, one title empty", identified, withWindow(sized, &LiveWindowRecord::title, ""),
         0.90 + 0.03 * 0.75},
        {"document equal", documented, withWindow(plain, &LiveWindowRecord::document, "file:///plan.txt"),
         0.97},
        {"identifiers differ", with(legacyRule("R", "Project Plan.txt"), "identifier", "a"),
         withWindow(plain, &LiveWindowRecord::identifier, "b"), 0},
        {"rule without role", with(legacyRule("R", "Project Plan.txt"), "role", ""), plain, 0},
        {"rule title that is not text", with(legacyRule("R", "x"), "title", 5),
         withWindow(plain, &LiveWindowRecord::title, ""), 0},
        {"title equal", legacyRule("R", "Project Plan.txt"), plain, 0.90},
        {"title similar", legacyRule("R", "Project Plan.txt"), window("com.example.a", "Project Plan 2.txt"),
         0.72 + 0.15 * (1 - 2.0 / 18) + 0.02},
        {"similar titles shorter than 6 units", legacyRule("R", "Main"), window("com.example.a", "Mail"), 0},
        {"titles too different", legacyRule("R", "Project Plan.txt"),
         window("com.example.a", "Budget 2024.txt"), 0},
    };
    for (const ScoreCase &c : cases)
        EXPECT_NEAR(QYEngine::scoreRecord(c.rule, c.window), c.score, 1e-9) << c.name;
}

TEST(RuleMatching, AChosenRuleMustBeClearlyBest) {
    const LiveWindowRecord w = window("com.example.a", "Project Plan.txt");
    const QJsonObject titled = legacyRule("T1", "Project Plan.txt");   // 0.90
    const QJsonObject twin = legacyRule("T2", "Project Plan.txt");     // 0.90
    const QJsonObject similar = legacyRule("S", "Project Plan 2.txt"); // 0.8733
    const QJsonObject documented =
        with(legacyRule("D", "x"), "document", "file:///plan.txt"); // 0.97 for the documented window
    LiveWindowRecord withDocument = w;
    withDocument.document = "file:///plan.txt";

    EXPECT_EQ(QYEngine::bestRecordForWindow(w, {similar})->value("id"), "S");
    EXPECT_FALSE(QYEngine::bestRecordForWindow(w, {titled, twin})) << "a tie for the best place";
    EXPECT_EQ(QYEngine::bestRecordForWindow(withDocument, {titled, twin, documented})->value("id"), "D")
        << "a later, clearly higher score ends the tie";
    EXPECT_EQ(QYEngine::bestRecordForWindow(withDocument, {documented, titled, twin})->value("id"), "D")
        << "ties below the best do not count";
    EXPECT_FALSE(QYEngine::bestRecordForWindow(w, {legacyRule("M", "Main")}));
    EXPECT_FALSE(QYEngine::bestRecordForWindow(w, {}));
}

TEST(RuleMatching, PlanGivesEveryStandardWindowOfAnApplicationItsRule) {
    const QJsonArray rules{applicationRule("A", "com.example.a"), applicationRule("B", "com.example.b")};
    const QJsonArray plan = QYEngine::restorationPlanForWindows(
        {window("com.example.b", "b"), window("com.example.a", "a1"), window("com.example.a", "a2"),
         window("com.example.a", "dialog", "AXDialog"), window("com.example.c", "c")},
        rules);
    ASSERT_EQ(plan.size(), 5);
    EXPECT_EQ(plan.at(0).toObject().value("id"), "B");
    EXPECT_EQ(plan.at(1).toObject().value("id"), "A");
    EXPECT_EQ(plan.at(2).toObject().value("id"), "A");
    EXPECT_TRUE(plan.at(3).isNull());
    EXPECT_TRUE(plan.at(4).isNull());
}

TEST(RuleMatching, TitlePatterns) {
    LYError error;
    EXPECT_TRUE(QYEngine::title("Inbox – Mail", "nbox", &error));
    EXPECT_FALSE(QYEngine::title("Inbox", "", &error));
    EXPECT_FALSE(QYEngine::title(QString(), "^Inbox", &error));
    EXPECT_TRUE(QYEngine::title(QString(), "^$", &error));

    EXPECT_FALSE(QYEngine::title("(", "(", &error));
    EXPECT_EQ(error.domain, "icu.regex");
    EXPECT_FALSE(error.description.isEmpty());
}

TEST(RuleMatching, EditDistanceCountsUtf16Units) {
    struct Case {
        QString a, b;
        int distance;
    } const cases[] = {
        {"flaw", "lawn", 2},
        {"kitten", "sitting", 3},
        {"", "abc", 3},
        {"abc", "", 3},
        {"same", "same", 0},
        {"", QString(3000, 'x'), 3000},
        {QString(2049, 'x'), QString(10, 'x'), 2049}, // over the limit: not computed
        {QString(2048, 'x'), QString(10, 'x'), 2038}, // at the limit: computed
        {QString::fromUtf8("😀"), "", 2},
        {QString::fromUtf8("a😀"), QString::fromUtf8("a😁"), 1}, // one surrogate differs
    };
    for (const Case &c : cases)
        EXPECT_EQ(QYEngine::editDistance(c.a, c.b), c.distance) << c.a.left(8).toStdString();
}
