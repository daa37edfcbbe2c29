#include "appswitcher/LYAppBarCandidates.h"
#include "appswitcher/LYKeyAssignment.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "input/LYPhysicalKeys.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <random>

namespace {

QJsonObject entry(const QString &bundleID, const QJsonValue &key = "") {
    return QJsonObject{
        {"bundleID", bundleID}, {"name", bundleID}, {"path", "/Applications/x.app"}, {"key", key}};
}

// The entry a key chooses, found the plain way: the page's entries in order,
// the first whose key is the pressed key's name.
std::optional<qsizetype> scanned(const QJsonArray &candidates, qint64 page, quint16 keyCode, int mode) {
    const QString name = LYPhysicalKeys().value(keyCode);
    const QJsonArray entries = LYPageEntries(candidates, page);
    if (name.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (LYKeyForEntry(entries[i].toObject(), i, mode) == name)
            return i;
    return std::nullopt;
}

} // namespace

TEST(AppBarCandidates, ChoosingByKeyCode) {
    const LYAppBarCandidates page(
        LYAssignKeys(QJsonArray{entry("chrome"), entry("wechat"), entry("finder")}, {{"wechat", "A"}}),
        LYModeRunning);
    EXPECT_EQ(page.indexForKeyCode(0, 0), 1);             // A
    EXPECT_EQ(page.indexForKeyCode(0, 19), 2);            // 2
    EXPECT_EQ(page.indexForKeyCode(0, 20), std::nullopt); // 3: nobody
    EXPECT_EQ(page.indexForKeyCode(0, 49), std::nullopt); // space has no name
    EXPECT_EQ(page.indexForKeyCode(1, 18), std::nullopt); // no second page
    EXPECT_EQ(page.entry(0, 1).value("bundleID"), "wechat");
}

// The tables answer exactly what scanning the page answers, for lists of
// every shape: lists over several pages, fixed and automatic keys, stored
// keys of the custom list that repeat, are empty, are no key name or are no
// text, entries without a key at all, in each mode, for every page and key
// code.
TEST(AppBarCandidates, TablesAnswerAsTheScanOfThePage) {
    std::mt19937 random(20240515);
    const auto pick = [&](int count) { return int(random() % unsigned(count)); };
    const QStringList names = LYKeyOrder();
    const QJsonValue odd[] = {"", "a", "AB", " ", 7, QJsonValue::Null};
    for (int round = 0; round < 60; ++round) {
        QJsonArray list;
        QJsonObject overrides;
        const int size = pick(66);
        for (int i = 0; i < size; ++i) {
            const QString bundleID = QStringLiteral("app.%1").arg(i);
            const QJsonValue stored = pick(4) == 0 ? odd[pick(6)] : QJsonValue(names[pick(36)]);
            QJsonObject e = entry(bundleID, stored);
            if (pick(5) == 0)
                e.remove("key");
            list.append(e);
            if (pick(6) == 0)
                overrides.insert(bundleID, names[pick(36)]);
        }
        for (const int mode : {LYModeRunning, LYModeDock, LYModeCustom}) {
            QJsonArray candidates =
                mode == LYModeCustom || pick(3) == 0 ? list : LYAssignKeys(list, overrides);
            if (size > 0 && pick(3) == 0) { // an assigned key that is odd
                const int changed = pick(size);
                QJsonObject e = candidates[changed].toObject();
                e.insert("assignedKey", odd[pick(6)]);
                candidates[changed] = e;
            }
            const LYAppBarCandidates tables(candidates, mode);
            for (qint64 page = -1; page <= LYPageCount(size) + 1; ++page)
                for (quint16 code = 0; code < 128; ++code) {
                    const std::optional<qsizetype> expected = scanned(candidates, page, code, mode);
                    ASSERT_EQ(tables.indexForKeyCode(page, code), expected)
                        << "round " << round << " mode " << mode << " page " << page << " code " << code;
                    if (expected) {
                        ASSERT_EQ(tables.entry(page, *expected), LYPageEntries(candidates, page)[*expected]);
                    }
                }
        }
    }
}
