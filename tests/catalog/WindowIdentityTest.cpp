/*
 * Tests window identity without a desktop: new records, the copy for presentation, the text forms
 * of keys, and the buckets that carry keys from one scan to the next. Records are filed by pid and
 * element hash, a key is found again only through an equal element, and the merge decides which
 * older records outlive a new scan. Helpers turn short (pid, key) pairs into buckets and back into
 * sorted text, so expectations do not depend on the order of the buckets.
 */
#include "base/LYScopedUUIDSequence.h"
#include "catalog/LYIdentityBuckets.h"
#include "catalog/LYWindowItem.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Overwrites the generated key with a readable one, so that expected results can be written by
// hand.
LYWindowItemRef record(qint32 pid, const QString &key, quint64 object = 0) {
    auto item = std::make_shared<LYWindowItem>();
    item->pid = pid;
    item->key = key;
    item->axElement = LYAXElement(pid, object);
    return item;
}

// Buckets keyed like the catalog's, from (pid, key) pairs.
LYIdentityBuckets buckets(const std::vector<std::pair<qint32, QString>> &records) {
    LYIdentityBuckets filed;
    // Gives each record of one call its own element, even when pid and key repeat. Counting starts
    // again with each call, so the first old and the first fresh record of a process have equal
    // elements.
    quint64 object = 1;
    for (const auto &[pid, key] : records) {
        const LYWindowItemRef item = record(pid, key, object++);
        filed[LYIdentityBucketKey(pid, item->axElement)].append(item);
    }
    return filed;
}

// Lists a record as often as it is filed, so a duplicate left by the merge would show up in the
// result.
QStringList keys(const LYIdentityBuckets &filed) {
    QStringList all;
    for (const auto &[bucketKey, records] : filed)
        for (const LYWindowItemRef &item : records)
            all << QString::number(item->pid) + "/" + item->key;
    all.sort();
    return all;
}

TEST(WindowIdentityTest, NewRecordHasAFreshKeyAndNoWindowIdentity) {
    // Replaces random identifiers with a counted sequence while it is in scope, which is why the
    // first record's key can be predicted.
    LYScopedUUIDSequence uuids;
    const LYWindowItem item;
    EXPECT_EQ(item.key, LYScopedUUIDSequence::uuid(1));
    EXPECT_EQ(item.windowID, 0u);
    // The largest signed 64-bit number, so in ascending order a record without a known position
    // comes after those that have one.
    EXPECT_EQ(item.frontOrder, 9223372036854775807);
    EXPECT_TRUE(item.thumbnail.isNull());
    EXPECT_TRUE(item.axElement.isNull());
    EXPECT_TRUE(item.localWindow.isNull());
    EXPECT_NE(LYWindowItem().key, item.key);
}

TEST(WindowIdentityTest, PresentationCopyKeepsEverythingButTheThumbnail) {
    LYWindowItem item;
    item.pid = 42;
    item.windowID = 117;
    item.frame = QRectF(-1440, 20, 800, 600);
    item.minimized = item.onScreen = item.captureAllowed = true;
    item.icon = QImage(8, 8, QImage::Format_ARGB32);
    item.thumbnail = QImage(16, 16, QImage::Format_ARGB32);
    item.thumbnailUnavailable = true;
    item.axElement = LYAXElement(42, 117);

    const LYWindowItemRef copy = item.presentationCopy();
    EXPECT_EQ(copy->key, item.key);
    EXPECT_EQ(copy->pid, 42);
    EXPECT_EQ(copy->windowID, 117u);
    EXPECT_EQ(copy->frame, item.frame);
    EXPECT_TRUE(copy->minimized && copy->onScreen && copy->captureAllowed);
    EXPECT_EQ(copy->icon.cacheKey(), item.icon.cacheKey()); // the same picture, shared
    EXPECT_EQ(copy->axElement, item.axElement);
    EXPECT_TRUE(copy->thumbnail.isNull());
    // The flag is reset along with the picture it belongs to, although the source had it set.
    EXPECT_FALSE(copy->thumbnailUnavailable);
}

TEST(WindowIdentityTest, KeysKeepTheirTextForms) {
    // The launch time is written with six decimals, so 1700000000.5 becomes 1700000000.500000. A
    // different number of digits would give the same window another key.
    EXPECT_EQ(LYLocalWindowKey(4242, 1700000000.5, 117), "local:4242:1700000000.500000:117");
    const LYAXElement element(77, 3);
    EXPECT_EQ(LYIdentityBucketKey(77, element), "77:" + QString::number(quint64(element.hash())));
}

TEST(WindowIdentityTest, OnlyAnEqualElementCarriesAKeyOver) {
    LYIdentityBuckets filed;
    filed[LYIdentityBucketKey(7, LYAXElement(7, 1))].append(record(7, "A", 1));
    EXPECT_EQ(LYRememberedKey(filed, 7, LYAXElement(7, 1)), "A");
    // The same process but another object: sharing the pid is not enough to inherit the key.
    EXPECT_EQ(LYRememberedKey(filed, 7, LYAXElement(7, 2)), std::nullopt);
    EXPECT_EQ(LYRememberedKey({}, 7, LYAXElement(7, 1)), std::nullopt);
}

TEST(WindowIdentityTest, MergeKeepsThisScansRecordsAndWhatItDidNotReadAgain) {
    struct Case {
        const char *name;
        std::vector<std::pair<qint32, QString>> old, fresh;
        // In a partial scan an old record survives when its pid is in running but not in
        // processed. With processed {1} and running {1, 2}, "1/a" goes and "2/b" stays. In a full
        // scan the old records are dropped whatever these sets say.
        QSet<qint32> processed, running;
        bool full;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"a full scan keeps only its own records",
         {{1, "a"}, {2, "b"}},
         {{1, "c"}},
         {1},
         {1, 2},
         true,
         {"1/c"}},
        {"an application read again replaces its records; others survive",
         {{1, "a"}, {2, "b"}},
         {{1, "c"}},
         {1},
         {1, 2},
         false,
         {"1/c", "2/b"}},
        {"an application that failed keeps its remembered records",
         {{1, "a"}, {2, "b"}},
         {{1, "c"}},
         {},
         {1, 2},
         false,
         {"1/a", "1/c", "2/b"}},
        {"records of applications that quit are dropped",
         {{1, "a"}, {3, "q"}},
         {{1, "a"}},
         {},
         {1},
         false,
         {"1/a"}},
        {"one record per process and key", {{1, "a"}}, {{1, "a"}, {1, "a"}}, {}, {1}, false, {"1/a"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // In the third case "a" and "c" have equal elements and both stay: the merge tells records
        // apart by pid and key, not by element.
        EXPECT_EQ(
            keys(LYMergeIdentityBuckets(buckets(c.old), buckets(c.fresh), c.processed, c.running, c.full)),
            c.expected);
    }
}

TEST(WindowIdentityTest, MergeStopsAt600WithThisScansRecordsFirst) {
    std::vector<std::pair<qint32, QString>> remembered;
    // 601 remembered records and one new one compete for 600 places. The new one is placed first,
    // which leaves 599 for the others, so two of them are lost.
    for (int i = 0; i < 601; ++i)
        remembered.emplace_back(1, QString::number(i));
    const LYIdentityBuckets merged =
        LYMergeIdentityBuckets(buckets(remembered), buckets({{2, "new"}}), {}, {1, 2}, false);
    const QStringList all = keys(merged);
    EXPECT_EQ(all.size(), 600);
    EXPECT_TRUE(all.contains("2/new"));
}

} // namespace
