/*
 * Checks how switcher entries get their keys and are split into pages. LYAssignKeys returns a copy
 * of the list with assignedKey filled in, honouring fixed keys by bundle ID and restarting on each
 * page of twenty. LYPageEntries and LYPageCount cut the list by the same page size, and
 * LYKeyForEntry picks the key to use for a mode.
 */
#include "appswitcher/LYKeyAssignment.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "input/LYPhysicalKeys.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include <limits>

namespace {

QJsonObject entry(const QString &bundleID) {
    return QJsonObject{{"bundleID", bundleID},
                       {"name", bundleID},
                       {"path", "/Applications/" + bundleID + ".app"},
                       {"key", ""}};
}

QJsonArray entries(const QStringList &bundleIDs) {
    QJsonArray list;
    for (const QString &bundleID : bundleIDs)
        list.append(entry(bundleID));
    return list;
}

// A missing assignedKey reads as an empty string, so an entry left without a key shows up in the
// comparison.
QStringList assigned(const QJsonArray &list) {
    QStringList keys;
    for (const QJsonValue &value : list)
        keys << value.toObject().value("assignedKey").toString();
    return keys;
}

} // namespace

TEST(KeyAssignment, FixedKeysWinAndAutomaticKeysFillTheRest) {
    // With wechat fixed to "1", chrome moves on to "2" and finder to "3". A fixed "A" uses up no
    // digit. Overrides for applications not in the list reserve nothing, and values that are not
    // strings are ignored.
    const struct {
        QStringList order;
        QJsonObject overrides;
        QStringList expected;
    } cases[] = {
        {{"chrome", "wechat", "finder"}, {}, {"1", "2", "3"}},
        {{"chrome", "wechat", "finder"}, {{"wechat", "1"}}, {"2", "1", "3"}},
        {{"chrome", "wechat", "finder"}, {{"wechat", "2"}}, {"1", "2", "3"}},
        {{"chrome", "wechat", "finder"}, {{"wechat", "A"}}, {"1", "A", "2"}},
        {{"wechat", "finder", "chrome"}, {{"wechat", "A"}}, {"A", "1", "2"}},
        {{"chrome", "wechat", "finder"}, {{"someone.else", "1"}}, {"1", "2", "3"}},
        {{"chrome", "wechat", "finder"}, {{"wechat", 1}, {"finder", QJsonValue::Null}}, {"1", "2", "3"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(assigned(LYAssignKeys(entries(c.order), c.overrides)), c.expected)
            << c.order.join(",").toStdString();
}

TEST(KeyAssignment, EachPageOfTwentyStartsAfresh) {
    QStringList names;
    for (int i = 0; i < 45; ++i)
        names << QString("app%1").arg(i);
    const QJsonArray input = entries(names);
    // app22 is index 2 of the second page, so "A" is reserved there alone; the first page keeps
    // the plain order.
    const QStringList keys = assigned(LYAssignKeys(input, {{"app22", "A"}}));

    EXPECT_EQ(keys.mid(0, 20), LYKeyOrder().mid(0, 20));
    const QStringList second = keys.mid(20, 20);
    EXPECT_EQ(QSet<QString>(second.begin(), second.end()).size(), 20);
    EXPECT_EQ(second[0], "1");
    EXPECT_EQ(second[1], "2");
    EXPECT_EQ(second[2], "A");
    EXPECT_EQ(second[3], "3");
    // The fixed key at index 2 pushes the digits back by one, so "0" lands on index 10. The next
    // key in order, "A", is taken, and index 11 gets "S".
    EXPECT_EQ(second[10], "0");
    EXPECT_EQ(second[11], "S");
    EXPECT_EQ(second[19], "Q");
    EXPECT_EQ(keys.mid(40), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(input, entries(names)) << "the given list is not changed";
}

TEST(KeyAssignment, OldAssignmentsAreReplaced) {
    QJsonArray stale = entries({"chrome", "wechat"});
    // toObject returns a copy, so the changed object has to be put back into the array.
    QJsonObject first = stale[0].toObject();
    first["assignedKey"] = "Z";
    stale[0] = first;
    EXPECT_EQ(assigned(LYAssignKeys(stale, {})), QStringList({"1", "2"}));
}

TEST(KeyAssignment, PagesAndKeysOfEntries) {
    QStringList names;
    for (int i = 0; i < 45; ++i)
        names << QString("app%1").arg(i);
    const QJsonArray all = LYAssignKeys(entries(names), {});
    EXPECT_EQ(LYPageEntries(entries({"one"}), 0).size(), 1);
    EXPECT_EQ(LYPageEntries(all, 1).size(), 20);
    EXPECT_EQ(LYPageEntries(all, 2).size(), 5);
    // Negative pages clamp to the first, while pages past the end are empty. The largest qint64
    // would overflow if multiplied by the page size unchecked.
    EXPECT_EQ(LYPageEntries(all, -3), LYPageEntries(all, 0));
    EXPECT_TRUE(LYPageEntries(all, 3).isEmpty());
    EXPECT_TRUE(LYPageEntries(all, std::numeric_limits<qint64>::max()).isEmpty());
    // Partial pages round up: 45 entries need 3 pages, 40 exactly 2.
    EXPECT_EQ(LYPageCount(45), 3);
    EXPECT_EQ(LYPageCount(40), 2);
    EXPECT_EQ(LYPageCount(0), 0);

    QJsonObject custom = entry("custom");
    custom["key"] = "K";
    custom["assignedKey"] = "1";
    // Custom mode takes the entry's own key, running mode the assigned one. With neither, the
    // position decides: index 10 follows the ten digits and gives "A".
    EXPECT_EQ(LYKeyForEntry(custom, 0, LYModeCustom), "K");
    EXPECT_EQ(LYKeyForEntry(custom, 0, LYModeRunning), "1");
    EXPECT_EQ(LYKeyForEntry(entry("bare"), 10, LYModeDock), "A");
}
