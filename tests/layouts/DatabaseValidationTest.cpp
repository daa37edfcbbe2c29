/*
 * Tests the validation of a layouts document by spoiling a good one in a single place and checking
 * which error comes back. The helpers build edits, functions that change a JSON document in place,
 * and can be nested or chained to reach a profile, a display, a window rule or the settings. A
 * large table pairs such edits with the expected error code, or 0 for a valid document, and often
 * with the message. Two further tests cover a pattern that does not compile and the promise that
 * validation leaves its input alone.
 */
#include "LayoutsFixtures.h"

#include "layouts/QYEngine.h"
#include "layouts/QYLayoutsDocument.h"

#include <QJsonValue>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace layouts_test;

namespace {

using Edit = std::function<void(QJsonObject &)>;

// Qt's JSON types are values: reading a child yields a copy, and changing it does not touch the
// parent. So the list and the object are taken out, edited and written back, from the inside out.
// The index must exist in the list, as it does for the base document's first profile, display and
// rule.
void editAt(QJsonObject &parent, const QString &listKey, qsizetype index, const Edit &edit) {
    QJsonArray list = parent.value(listKey).toArray();
    QJsonObject child = list.at(index).toObject();
    edit(child);
    list[index] = child;
    parent.insert(listKey, list);
}

void editProfile(QJsonObject &doc, const Edit &edit) {
    editAt(doc, "profiles", 0, edit);
}

// Setting QJsonValue::Undefined removes the key.
Edit top(const QString &key, const QJsonValue &value) {
    // Captures by copy, because the edit is stored in the table and runs long after key and value
    // have gone out of scope.
    return [=](QJsonObject &doc) { doc.insert(key, value); };
}
Edit inProfile(const QString &key, const QJsonValue &value) {
    // The inner function may capture by reference: it runs within this call and is not kept. The
    // outer one is kept and therefore copies.
    return [=](QJsonObject &doc) { editProfile(doc, [&](QJsonObject &p) { p.insert(key, value); }); };
}
Edit inDisplay(const QString &key, const QJsonValue &value) {
    return [=](QJsonObject &doc) {
        editProfile(doc, [&](QJsonObject &p) {
            editAt(p, "displays", 0, [&](QJsonObject &d) { d.insert(key, value); });
        });
    };
}
Edit inRule(const QString &key, const QJsonValue &value) {
    return [=](QJsonObject &doc) {
        editProfile(doc, [&](QJsonObject &p) {
            editAt(p, "windows", 0, [&](QJsonObject &r) { r.insert(key, value); });
        });
    };
}
Edit inSettings(const QString &key, const QJsonValue &value) {
    return [=](QJsonObject &doc) {
        QJsonObject settings = doc.value("settings").toObject();
        settings.insert(key, value);
        doc.insert("settings", settings);
    };
}
Edit hotkey(const QString &name, const QJsonValue &descriptor) {
    // Replaces the whole hotkeys object, so the document holds just the one hot key under test.
    return inSettings("hotkeys", QJsonObject{{name, descriptor}});
}
// Takes doubles so that fractions and numbers beyond 32 bits, such as 127.9 and 4294967296, reach
// the validator as they are.
QJsonObject keys(double keyCode, double modifiers) {
    return QJsonObject{{"keyCode", keyCode}, {"modifiers", modifiers}};
}
// Applies both edits to the same document, in this order; the second sees what the first has done.
// It is used where one change alone would not reach the rule under test.
Edit then(const Edit &first, const Edit &second) {
    return [=](QJsonObject &doc) {
        first(doc);
        second(doc);
    };
}

// Replaces the profiles by P0, P1 and so on. The names differ so that a large count is not
// rejected for a repeated ID first; the same display in each is allowed. A count of 0 leaves an
// empty list, which is valid.
Edit profileCount(int count) {
    return [=](QJsonObject &doc) {
        QJsonArray profiles;
        for (int i = 0; i < count; ++i)
            profiles.append(profile(QString("P%1").arg(i), {display("display-1")}, {}));
        doc.insert("profiles", profiles);
    };
}
// The displays stand 1512 apart, so even the 33rd is at 48384, far inside the coordinate limit of
// 1000000. That leaves the number of displays as the one thing that can fail.
Edit displayCount(int count) {
    return [=](QJsonObject &doc) {
        QJsonArray displays;
        for (int i = 0; i < count; ++i)
            displays.append(display(QString("display-%1").arg(i), i * 1512.0));
        editProfile(doc, [&](QJsonObject &p) { p.insert("displays", displays); });
    };
}
// Building 20,001 rules is the slow part of the table, so it happens once.
Edit ruleCount(int count) {
    return [=](QJsonObject &doc) {
        // Filled on the first call and shared by later ones. The loop runs up to and including
        // 20000, which makes 20,001 rules, one more than the limit; each has its own ID and
        // application, so no duplicate is reported instead of the count.
        static const QJsonArray all = [] {
            QJsonArray rules;
            for (int i = 0; i <= 20000; ++i)
                rules.append(rule(QString("R%1").arg(i), QString("com.example.app%1").arg(i)));
            return rules;
        }();
        // Works on a copy and shortens it from the end, leaving the shared list whole for the next
        // call. A count of 20000 removes one rule; a count above 20,001 would get no more than
        // 20,001.
        QJsonArray rules = all;
        while (rules.size() > count)
            rules.removeLast();
        editProfile(doc, [&](QJsonObject &p) { p.insert("windows", rules); });
    };
}
// Adds to the display already there, which is how the table makes a duplicate ID. appendRule does
// the same for the rules.
Edit appendDisplay(const QJsonObject &extra) {
    return [=](QJsonObject &doc) {
        editProfile(doc, [&](QJsonObject &p) {
            QJsonArray displays = p.value("displays").toArray();
            displays.append(extra);
            p.insert("displays", displays);
        });
    };
}
Edit appendRule(const QJsonObject &extra) {
    return [=](QJsonObject &doc) {
        editProfile(doc, [&](QJsonObject &p) {
            QJsonArray rules = p.value("windows").toArray();
            rules.append(extra);
            p.insert("windows", rules);
        });
    };
}
// A count of 0 still sets the key, to an empty list. Schema 3 rejects even that, since the
// presence of the field is what matters there.
Edit actions(int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"kind", "launch"}});
    return inProfile("actions", list);
}

// The schema is the version of the document the edit starts from. An empty description means that
// the row checks the code alone; codes such as 59 stand for several messages, so there the text
// tells the rules apart.
struct Case {
    const char *name;
    int schema;
    Edit edit;
    int code; // 0: valid
    QString description = {};
};

const QJsonValue absent = QJsonValue::Undefined;

} // namespace

TEST(DatabaseValidation, EveryRuleAndItsBoundaries) {
    // Most limits come as a pair, the last value that passes and the first that fails. Some rows
    // fix finer points. Flags accept the number 1 but neither text nor null. Key codes 127.9 and
    // -0.5 pass and 128 does not, as if the fraction were cut off before the check. With label and
    // role both wrong, role is named, so the text keys have a fixed order that is not
    // alphabetical. The final row breaks a setting and a profile; the profile's 55 wins, because
    // profiles are checked before settings.
    const std::vector<Case> cases = {
        {"the base document", 3, [](QJsonObject &) {}, 0},
        {"empty profiles and settings", 3, profileCount(0), 0},
        {"root is an array", 3, [](QJsonObject &) {}, 50, "配置根节点必须是对象。"},
        {"schema 3.0", 3, top("schemaVersion", 3.0), 0},
        {"schema 2.5", 3, top("schemaVersion", 2.5), 51, "不支持的配置版本；需要 schemaVersion 1、2 或 3。"},
        {"schema as text", 3, top("schemaVersion", "3"), 51},
        {"schema true", 3, top("schemaVersion", true), 51},
        {"schema 4", 3, top("schemaVersion", 4), 51},
        {"schema missing", 3, top("schemaVersion", absent), 51},
        {"profiles not an array", 3, top("profiles", QJsonObject()), 52,
         "配置缺少有效的 profiles 或 settings。"},
        {"settings missing", 3, top("settings", absent), 52},
        {"1000 profiles", 3, profileCount(1000), 0},
        {"1001 profiles", 3, profileCount(1001), 53, "布局数量超过 1000。"},
        {"profile not an object", 3, top("profiles", QJsonArray{"P1"}), 54, "布局条目必须是对象。"},
        {"profile without id", 3, inProfile("id", absent), 55, "布局缺少 id。"},
        {"profile with an empty name", 3, inProfile("name", ""), 55, "布局缺少 name。"},
        {"numeric fingerprint", 3, inProfile("fingerprint", 7), 55, "布局缺少 fingerprint。"},
        {"two profiles with one id", 3,
         top("profiles", QJsonArray{profile("P", {display("d")}, {}), profile("P", {display("d")}, {})}), 56,
         "布局 ID 重复。"},
        {"same display id in two profiles", 3,
         top("profiles", QJsonArray{profile("P1", {display("d")}, {}), profile("P2", {display("d")}, {})}),
         0},
        {"displays not an array", 3, inProfile("displays", QJsonObject()), 57,
         "布局需要 displays 和 windows 数组。"},
        {"windows missing", 3, inProfile("windows", absent), 57},
        {"no display", 3, displayCount(0), 58, "显示器或窗口数量无效。"},
        {"32 displays", 3, displayCount(32), 0},
        {"33 displays", 3, displayCount(33), 58},
        {"20000 rules", 3, ruleCount(20000), 0},
        {"20001 rules", 3, ruleCount(20001), 58},
        {"display not an object", 3, inProfile("displays", QJsonArray{1}), 59, "显示器 ID 缺失或重复。"},
        {"display id empty", 3, inDisplay("id", ""), 59, "显示器 ID 缺失或重复。"},
        {"display id twice", 3, appendDisplay(display("display-1", 1512)), 59, "显示器 ID 缺失或重复。"},
        {"display name numeric", 3, inDisplay("name", 1), 59, "显示器名称必须是文本。"},
        {"rotation -360", 3, inDisplay("rotation", -360), 0},
        {"rotation 360.5", 3, inDisplay("rotation", 360.5), 59, "显示器旋转角度无效。"},
        {"rotation as text", 3, inDisplay("rotation", "90"), 59, "显示器旋转角度无效。"},
        {"mirror true", 3, inDisplay("mirror", true), 0},
        {"mirror 1", 3, inDisplay("mirror", 1), 0},
        {"mirror as text", 3, inDisplay("mirror", "1"), 59, "显示器状态必须是布尔值。"},
        {"main null", 3, inDisplay("main", QJsonValue::Null), 59, "显示器状态必须是布尔值。"},
        {"display x -1000000", 3, inDisplay("x", -1000000), 0},
        {"display x 1000000.5", 3, inDisplay("x", 1000000.5), 60, "显示器坐标或尺寸不是有效数值。"},
        {"display width as text", 3, inDisplay("width", "1512"), 60},
        {"display y missing", 3, inDisplay("y", absent), 60},
        {"display height 0", 3, inDisplay("height", 0), 61, "显示器尺寸必须为正数。"},
        {"display width negative", 3, inDisplay("width", -1), 61},
        {"rule without bundle id", 3, inRule("bundleID", absent), 62,
         "窗口缺少 ID 或应用标识，或窗口 ID 重复。"},
        {"rule with an empty id", 3, inRule("id", ""), 62},
        {"rule id twice", 3, appendRule(rule("R1", "com.example.b")), 62},
        {"rule not an object", 3, inProfile("windows", QJsonArray{true}), 62},
        {"scope window in schema 1", 1, inRule("matchScope", "window"), 77, "不支持的窗口规则范围。"},
        {"scope numeric in schema 3", 3, inRule("matchScope", 1), 77},
        {"schema 1 legacy rules of one app", 1,
         then(inRule("matchScope", absent), appendRule(rule("R2", "com.example.a", false))), 0},
        {"schema 2 two rules of one app", 2, appendRule(rule("R2", "com.example.a")), 78,
         "每个应用必须只有一条通用布局规则。"},
        {"schema 2 rule without scope", 2, inRule("matchScope", absent), 78},
        {"schema 3 rule without scope", 3, inRule("matchScope", absent), 78},
        {"numeric title", 3, inRule("title", 5), 63, "窗口字段 title 必须是文本。"},
        {"null label", 3, inRule("label", QJsonValue::Null), 63, "窗口字段 label 必须是文本。"},
        {"first offending text key named", 3, then(inRule("label", 1), inRule("role", 1)), 63,
         "窗口字段 role 必须是文本。"},
        {"rule y beyond the range", 3, inRule("y", 1000001), 64, "窗口坐标或尺寸无效。"},
        {"rule x as text", 3, inRule("x", "10"), 64},
        {"rule width 0", 3, inRule("width", 0), 65, "窗口尺寸必须为正数。"},
        {"exclusive as text", 3, inRule("exclusive", "no"), 66, "exclusive 必须是布尔值。"},
        {"exclusive 1", 3, inRule("exclusive", 1), 0},
        {"a pattern that compiles", 1, then(inRule("matchScope", absent), inRule("pattern", "^Inbox")), 0},
        {"actions in schema 3", 3, actions(0), 79, "新版布局不支持动作字段。"},
        {"1000 actions in schema 1", 1, actions(1000), 0},
        {"1001 actions in schema 2", 2, actions(1001), 79, "旧版动作数据格式无效。"},
        {"actions not an array", 2, inProfile("actions", QJsonObject()), 79, "旧版动作数据格式无效。"},
        {"autoRestore as text", 3, inSettings("autoRestore", "yes"), 70, "自动恢复设置必须是布尔值。"},
        {"restoreOnLaunch null", 3, inSettings("restoreOnLaunch", QJsonValue::Null), 70},
        {"showStatusItem 1", 3, inSettings("showStatusItem", 1), 0},
        {"restoreDelay 0", 3, inSettings("restoreDelay", 0), 0},
        {"restoreDelay 60", 3, inSettings("restoreDelay", 60), 0},
        {"restoreDelay 60.01", 3, inSettings("restoreDelay", 60.01), 71, "恢复延迟必须介于 0 与 60 秒之间。"},
        {"restoreDelay -0.1", 3, inSettings("restoreDelay", -0.1), 71},
        {"restoreDelay true", 3, inSettings("restoreDelay", true), 71},
        {"excluded not an array", 3, inSettings("excludedApplications", "com.example.a"), 72,
         "排除应用必须是数组。"},
        {"excluded holds a number", 3, inSettings("excludedApplications", QJsonArray{"com.example.a", 1}), 73,
         "排除应用标识必须为文本。"},
        {"hotkeys an array", 3, inSettings("hotkeys", QJsonArray()), 75, "快捷键配置必须是对象。"},
        {"keyCode 127.9", 3, hotkey("restoreAll", keys(127.9, 4096)), 0},
        {"keyCode -0.5", 3, hotkey("restoreAll", keys(-0.5, 4096)), 0},
        {"keyCode 128", 3, hotkey("restoreAll", keys(128, 4096)), 76, "快捷键按键或修饰键格式无效。"},
        {"modifiers 4294967295", 3, hotkey("menu", keys(1, 4294967295.0)), 0},
        {"modifiers 4294967296", 3, hotkey("menu", keys(1, 4294967296.0)), 76},
        {"modifiers -1", 3, hotkey("menu", keys(1, -1)), 76},
        {"hot key without modifiers", 3, hotkey("storeAll", QJsonObject{{"keyCode", 1}}), 76},
        {"hot key not an object", 3, hotkey("storeAll", 12), 76},
        {"hot key of another name", 3, hotkey("launchAll", keys(1, 256)), 0},
        {"an infinite number anywhere", 3, top("extra", QJsonArray{std::numeric_limits<double>::infinity()}),
         74, "配置包含不能保存为 JSON 的内容。"},
        {"the first failure in document order wins", 3,
         then(inSettings("restoreDelay", 99), inProfile("name", absent)), 55},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each row, so that edits do not pile up.
        QJsonObject doc = document(c.schema);
        c.edit(doc);
        // An edit works on an object and cannot turn the root into something else. The row that
        // expects 50 therefore has an empty edit, and the document is wrapped in an array here.
        const QJsonValue value = c.code == 50 ? QJsonValue(QJsonArray{doc}) : QJsonValue(doc);
        LYError error;
        const bool valid = QYEngine::validateDatabase(value, &error);
        EXPECT_EQ(valid, c.code == 0);
        // A valid document has no error to compare, so the checks below are skipped.
        if (c.code == 0)
            continue;
        EXPECT_EQ(error.domain, QYErrorDomain);
        EXPECT_EQ(error.code, c.code);
        if (!c.description.isEmpty()) {
            EXPECT_EQ(error.description, c.description);
        }
    }
}

TEST(DatabaseValidation, PatternThatDoesNotCompileReportsTheCompilersError) {
    QJsonObject doc = document(1);
    // The scope is removed as in the table's row with a pattern that compiles, so the two
    // documents differ in the pattern itself. The edit is built and applied on the spot.
    then(inRule("matchScope", absent), inRule("pattern", "("))(doc);
    LYError error;
    EXPECT_FALSE(QYEngine::validateDatabase(doc, &error));
    // The error comes through from the pattern compiler under its own domain, not as one of the
    // numbered errors of the table. Callers that tell errors apart by code must look at the domain
    // first.
    EXPECT_NE(error.domain, QYErrorDomain);
    EXPECT_TRUE(error.description.contains("MISMATCHED_PAREN")) << error.description.toStdString();
}

TEST(DatabaseValidation, LeavesTheDocumentAsItWas) {
    QJsonObject doc = document(2);
    // Two rules for one application are invalid in schema 2, so the validator gets as far as the
    // rules and then fails.
    appendRule(rule("R2", "com.example.a"))(doc);
    // A copy by value: later changes to doc would not show in it, which makes the comparison at
    // the end meaningful.
    const QJsonObject before = doc;
    // The error pointer is optional; with null the failure is told by the return value alone.
    EXPECT_FALSE(QYEngine::validateDatabase(doc, nullptr));
    EXPECT_EQ(doc, before);
}
