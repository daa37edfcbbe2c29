#include "layouts/QYEngine.h"
#include "layouts/QYRuleMatcherCache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <random>
#include <vector>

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

    // After a best of 0.98 (identifier, same title and size), only rules that
    // can score more are worth scoring: an exclusive pattern (0.99) is, a
    // plain one (0.96) is not.
    LiveWindowRecord identified = w;
    identified.identifier = "editor";
    const QJsonObject editor = with(titled, "identifier", "editor");
    const QJsonObject exclusive = with(with(legacyRule("X", "x"), "pattern", "Plan"), "exclusive", true);
    EXPECT_EQ(QYEngine::bestRecordForWindow(identified, {editor, exclusive})->value("id"), "X");
    EXPECT_EQ(
        QYEngine::bestRecordForWindow(identified, {editor, with(exclusive, "exclusive", false)})->value("id"),
        "T1");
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
        // Shared starts and ends are compared four units at a time: a
        // difference on either side of a block's edge.
        {"abcdefghij", "abcXefghij", 1},
        {"abcdefghij", "abcdXfghij", 1},
        {"abcdefghij", "abcdefXhij", 1},
        {"abcdefghij", "abcdefgXij", 1},
        {"abcdefgh", "abcdefghXY", 2},
        {"XYabcdefgh", "abcdefgh", 2},
        {"abcdefgh", "bcdefgha", 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QYEngine::editDistance(c.a, c.b), c.distance) << c.a.left(8).toStdString();
}

namespace {

// Levenshtein distance the textbook way: the full table, no shortcuts.
int plainDistance(const QString &a, const QString &b) {
    if (a.size() > 2048 || b.size() > 2048)
        return int(std::max(a.size(), b.size()));
    const qsizetype width = b.size() + 1;
    std::vector<int> d(size_t((a.size() + 1) * width));
    const auto at = [&](qsizetype i, qsizetype j) -> int & { return d[size_t(i * width + j)]; };
    for (qsizetype i = 0; i <= a.size(); ++i)
        at(i, 0) = int(i);
    for (qsizetype j = 0; j <= b.size(); ++j)
        at(0, j) = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i)
        for (qsizetype j = 1; j <= b.size(); ++j)
            at(i, j) = std::min(
                {at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (a[i - 1] == b[j - 1] ? 0 : 1)});
    return at(a.size(), b.size());
}

double plainSizeSimilarity(double ruleWidth, double ruleHeight, const LiveWindowRecord &w) {
    const auto part = [](double saved, double live) {
        return std::abs(saved - live) / std::max({saved, live, 1.0});
    };
    return std::max(0.0, 1 - 0.5 * (part(ruleWidth, w.width) + part(ruleHeight, w.height)));
}

double plainSimilarity(const QString &a, const QString &b, int distance) {
    const qsizetype longer = std::max(a.size(), b.size());
    return longer == 0 ? 0 : 1 - double(distance) / double(longer);
}

// The score of a legacy rule titled ruleTitle (800 x 600) for w, titled windowTitle.
double plainTitleScore(const QString &ruleTitle, const QString &windowTitle, int distance,
                       const LiveWindowRecord &w) {
    if (ruleTitle.isEmpty() || windowTitle.isEmpty())
        return 0;
    if (ruleTitle == windowTitle)
        return 0.90;
    const double similarity = plainSimilarity(ruleTitle, windowTitle, distance);
    if (similarity < 0.80 || std::min(ruleTitle.size(), windowTitle.size()) < 6)
        return 0;
    return 0.72 + 0.15 * similarity + 0.02 * plainSizeSimilarity(800, 600, w);
}

// Titles near each other: a few words, then random edits of code units
// (surrogate halves and CJK included), some empty, some over the 2048 cap.
QStringList seededTitles(std::mt19937 &random, int count) {
    const QStringList words{"Project", "Plan", "Report", "draft", "v2", "项目", "计划", "😀", "–", "Editor"};
    const QString units = QStringLiteral("abcdeXY 0123–文字") + QString::fromUtf8("😀");
    const auto pick = [&](qsizetype n) { return qsizetype(random() % quint32(n)); };
    QStringList titles;
    QString base;
    for (int i = 0; i < count; ++i) {
        if (i % 8 == 0) {
            base.clear();
            for (qsizetype w = pick(6); w >= 0; --w)
                base += words[pick(words.size())] + (pick(3) ? " " : "");
        }
        QString title = base;
        for (qsizetype edits = pick(5); edits > 0; --edits) {
            const QChar unit = units[pick(units.size())];
            const qsizetype at = pick(title.size() + 1);
            switch (pick(3)) {
            case 0:
                title.insert(at, unit);
                break;
            case 1:
                if (at < title.size())
                    title.remove(at, 1);
                break;
            default:
                if (at < title.size())
                    title[at] = unit;
            }
        }
        if (pick(20) == 0)
            title.clear();
        if (pick(40) == 0)
            title = title.repeated(2100 / std::max<qsizetype>(title.size(), 1) + 1);
        titles << title;
    }
    return titles;
}

} // namespace

// Every score of a legacy rule that compares titles, and every distance,
// equals the textbook computation bit for bit, over a fixed-seed set of
// titles near and far from each other.
TEST(RuleMatching, ScoresEqualThePlainComputationBitForBit) {
    std::mt19937 random(7);
    const QStringList titles = seededTitles(random, 96);
    LiveWindowRecord w = window("com.example.a", "");
    w.width = 760;
    w.height = 610;
    int similar = 0; // pairs scored by the similarity of unequal titles
    for (const QString &ruleTitle : titles) {
        const QJsonObject titled = legacyRule("R", ruleTitle);
        const QJsonObject identified = with(titled, "identifier", "editor");
        for (const QString &windowTitle : titles) {
            w.title = windowTitle;
            w.identifier = "";
            const int distance = plainDistance(ruleTitle, windowTitle);
            ASSERT_EQ(QYEngine::editDistance(ruleTitle, windowTitle), distance)
                << ruleTitle.left(40).toStdString() << " | " << windowTitle.left(40).toStdString();

            const double similarity = plainSimilarity(ruleTitle, windowTitle, distance);
            const double expected = plainTitleScore(ruleTitle, windowTitle, distance, w);
            ASSERT_EQ(QYEngine::scoreRecord(titled, w), expected) << "titles";
            similar += expected > 0 && expected < 0.90 ? 1 : 0;

            w.identifier = "editor";
            ASSERT_EQ(QYEngine::scoreRecord(identified, w),
                      0.90 + 0.05 * similarity + 0.03 * plainSizeSimilarity(800, 600, w))
                << "identifier";
        }
    }
    EXPECT_GT(similar, 200);
}

// What is left of two texts once their common start and end are set aside is
// compared a machine word (64 units) at a time, and by rows beyond that: the
// distances and scores of texts whose differing middles are around that size,
// with few and many edits, equal the textbook computation.
TEST(RuleMatching, DistancesAroundTheWordSizeEqualThePlainComputation) {
    std::mt19937 random(15);
    const QString units = QStringLiteral("abcab文") + QString::fromUtf8("😀");
    const auto pick = [&](qsizetype n) { return qsizetype(random() % quint32(n)); };
    const auto text = [&](qsizetype length) {
        QString t;
        while (t.size() < length)
            t += units[pick(units.size())];
        return t;
    };
    LiveWindowRecord w = window("com.example.a", "");
    for (const int length : {8, 63, 64, 65, 66, 127, 130, 300}) {
        for (const int edits : {1, 3, length / 10 + 1, length / 3, length}) {
            // A shared start and end around a differing middle of about length units.
            const QString start = text(pick(5)), end = text(pick(5));
            QString a = text(length), b = a;
            for (int e = 0; e < edits; ++e) {
                const qsizetype at = pick(b.size() + 1);
                if (pick(2) && at < b.size())
                    b[at] = units[pick(units.size())];
                else
                    b.insert(at, units[pick(units.size())]);
            }
            a = start + a + end;
            b = start + b + end;
            const int distance = plainDistance(a, b);
            ASSERT_EQ(QYEngine::editDistance(a, b), distance) << length << " " << edits;
            ASSERT_EQ(QYEngine::editDistance(b, a), distance) << length << " " << edits;
            w.title = b;
            ASSERT_EQ(QYEngine::scoreRecord(legacyRule("R", a), w), plainTitleScore(a, b, distance, w))
                << length << " " << edits;
        }
    }
}

namespace {

// For every window, what scoring it against every rule in order chooses: the
// first clearly best rule, or null on a tie for the best place.
QJsonArray plainPlan(const QList<LiveWindowRecord> &windows, const QJsonArray &rules) {
    QJsonArray plan;
    for (const LiveWindowRecord &w : windows) {
        QJsonValue best = QJsonValue::Null;
        double bestScore = 0.82;
        bool tie = false;
        for (const QJsonValue &rule : rules) {
            const double score = QYEngine::scoreRecord(rule.toObject(), w);
            if (score > bestScore + 0.00001) {
                best = rule;
                bestScore = score;
                tie = false;
            } else if (!best.isNull() && std::abs(score - bestScore) < 0.00001) {
                tie = true;
            }
        }
        plan.append(tie ? QJsonValue(QJsonValue::Null) : best);
    }
    return plan;
}

} // namespace

// The plan chooses for every window what scoring it against every rule in
// order would choose: rules of other applications, rules without a bundle
// identifier, ties and later clearly higher scores included.
TEST(RuleMatching, PlanEqualsScoringEveryRule) {
    std::mt19937 random(11);
    const QStringList titles = seededTitles(random, 64);
    const auto pick = [&](qsizetype n) { return qsizetype(random() % quint32(n)); };
    const QStringList bundles{"com.example.a", "com.example.b", "com.example.c", ""};
    // One application rule for b, two that tie for c, legacy rules for all.
    QJsonArray rules{applicationRule("b", "com.example.b"), applicationRule("c1", "com.example.c"),
                     applicationRule("c2", "com.example.c")};
    for (int i = 0; i < 120; ++i) {
        QJsonObject rule =
            with(legacyRule(QString::number(i), titles[pick(titles.size())]), "bundleID", bundles[pick(4)]);
        if (pick(4) == 0)
            rule.insert("identifier", "editor");
        if (pick(10) == 0)
            rule.insert("pattern", "Plan");
        rules.append(rule);
    }
    QList<LiveWindowRecord> windows;
    for (int i = 0; i < 200; ++i) {
        LiveWindowRecord w = window(bundles[pick(bundles.size())], titles[pick(titles.size())],
                                    pick(8) == 0 ? "AXDialog" : "AXStandardWindow");
        w.identifier = pick(3) == 0 ? "editor" : "";
        w.width = double(600 + pick(400));
        windows.append(w);
    }

    const QJsonArray plan = QYEngine::restorationPlanForWindows(windows, rules);
    ASSERT_EQ(plan.size(), windows.size());
    const QJsonArray expected = plainPlan(windows, rules);
    int chosen = 0;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(plan.at(i), expected.at(i)) << "window " << i;
        chosen += expected.at(i).isNull() ? 0 : 1;
    }
    EXPECT_GT(chosen, 20) << "the set should choose often enough to mean something";
}

// The titles of one application's rules often share a long start and end;
// a window's title is compared with those once, and what is left of it is
// set up once for all of them. Plans equal scoring every rule on its own,
// for windows that leave the shared start or end inside a surrogate pair,
// stop inside it, are nothing but it, have units that share one byte with a
// rule's, have more than a machine word between, or equal a rule's title.
TEST(RuleMatching, TitlesSharingTheirEndsAreMatchedAsWholeTitles) {
    const QString start = QString::fromUtf8("Quarterly 报告 😀 draft ");
    const QString end = QString::fromUtf8(" – 编辑器 😀 Editor");
    // 'A' U+0041, 'Ł' U+0141, '䄀' U+4100 and 'ō' U+014D share a byte.
    const QStringList middles{"46",
                              "146",
                              "246",
                              "946",
                              "1A6",
                              QString::fromUtf8("1Ł6"),
                              QString::fromUtf8("1䄀6"),
                              QString::fromUtf8("ō46"),
                              QString::fromUtf8("😀6"),
                              "6",
                              QString(70, 'x') + "6"};
    QJsonArray rules;
    for (qsizetype i = 0; i < middles.size(); ++i) {
        QJsonObject rule = legacyRule(QString::number(i), start + middles[i] + end);
        if (i % 3 == 0)
            rule.insert("identifier", "editor");
        rules.append(rule);
    }
    // Shorter titles whose shared start and end overlap in the shortest.
    rules.append(legacyRule("short1", "aXa-aXa"));
    rules.append(legacyRule("short2", "aXa-aYaXa-aXa"));

    // 😀 and 😁 share their high surrogate.
    const auto otherFace = [](QString text) {
        return text.replace(QString::fromUtf8("😀"), QString::fromUtf8("😁"));
    };
    QStringList titles{start.left(4),
                       start + end,
                       otherFace(start) + "46" + end,
                       start + "46" + otherFace(end),
                       start + "46" + end.chopped(1) + "r",
                       start + "46" + end + "s",
                       "aXa-aXa",
                       "aXa-aYaXa",
                       "aXa-aXa-aXa",
                       QString(),
                       start + QString(65, 'x') + end,
                       start + QString(90, 'x') + "6" + end};
    for (const QString &middle : middles)
        titles << start + middle + end << start + middle + "7" + end << start + "1" + middle + end;
    for (const char *middle : {"12", "123", "4", "Ł", "A", "䄀", "ō1", "47", "4A6"})
        titles << start + QString::fromUtf8(middle) + end;

    QList<LiveWindowRecord> windows;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        LiveWindowRecord w = window("com.example.a", titles[i]);
        w.identifier = i % 2 ? "editor" : "";
        w.width = 800 - double(i % 3);
        windows.append(w);
    }
    const QJsonArray plan = QYEngine::restorationPlanForWindows(windows, rules);
    const QJsonArray expected = plainPlan(windows, rules);
    ASSERT_EQ(plan.size(), windows.size());
    int chosen = 0, ties = 0;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(plan.at(i), expected.at(i)) << "window " << i << " " << titles[i].toStdString();
        chosen += expected.at(i).isNull() ? 0 : 1;
    }
    EXPECT_GT(chosen, 20);

    // Each rule alone, and each pair of rules, for each window: the scores
    // order the same way (a tie needs them within 0.00001).
    for (qsizetype i = 0; i < windows.size(); ++i) {
        for (qsizetype a = 0; a < rules.size(); ++a) {
            for (qsizetype b = a; b < rules.size(); ++b) {
                const QJsonArray pair{rules[a], rules[b]};
                const QJsonValue best = QYEngine::restorationPlanForWindows({windows[i]}, pair).at(0);
                ASSERT_EQ(best, plainPlan({windows[i]}, pair).at(0))
                    << "window " << i << " rules " << a << " " << b;
                ties +=
                    a != b && best.isNull() && !plainPlan({windows[i]}, {rules[a]}).at(0).isNull() ? 1 : 0;
            }
        }
    }
    EXPECT_GT(ties, 10);
}

// A kept matcher serves only the rules it was made from: rules edited since,
// even one title in a copy, are matched as they are now.
TEST(RuleMatching, AKeptMatcherFollowsTheRules) {
    const LiveWindowRecord w = window("com.example.a", "Project Plan.txt");
    const QJsonArray rules{legacyRule("P", "Project Plan.txt"), legacyRule("B", "Budget 2024.txt")};
    QYRuleMatcherCache matchers;
    EXPECT_EQ(matchers.matcher(rules).plan({w}).at(0).toObject().value("id"), "P");

    QJsonArray edited = rules;
    edited[0] = legacyRule("P", "Budget 2025.txt");
    edited[1] = legacyRule("B", "Project Plan.txt");
    EXPECT_EQ(matchers.matcher(edited).plan({w}).at(0).toObject().value("id"), "B");

    // The same content read afresh (no shared data) gives the same plan.
    const QJsonArray reread = QJsonDocument::fromJson(QJsonDocument(rules).toJson()).array();
    EXPECT_EQ(matchers.matcher(reread).plan({w}).at(0).toObject().value("id"), "P");
    EXPECT_EQ(matchers.matcher(rules).plan({w}).at(0).toObject().value("id"), "P");
}
