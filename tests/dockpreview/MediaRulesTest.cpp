/*
 * Checks the pure decision rules behind the media card: whose media it is, how far playback has
 * got, whether the session may be read, what an empty snapshot holds and how a time is written.
 * The tests mostly walk a table of named cases, feed each row to one function and print the row's
 * name on failure, so a new rule usually needs only a new row. They share no state; the
 * elapsed-time test alone needs the fixture, because its timestamps and the function under test
 * must read the same clock.
 */
#include "dockpreview/LYMediaCard.h"
#include "dockpreview/LYMediaOwner.h"
#include "dockpreview/LYMediaSession.h"
#include "dockpreview/LYMediaSystemRead.h"
#include "dockpreview/MediaSnapshot.h"
#include "platform/Session.h"
#include "support/LYTestFixture.h"

#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

const QString Browser = QStringLiteral("com.example.browser");
const QString Music = QStringLiteral("com.apple.Music");

TEST(MediaOwnerTest, MatchesOnlyTheTargetsOwnMedia) {
    // Two ids, so that a match has to come from looking the process up in the set. The named owner
    // goes first: Music on process 410 is refused although 410 belongs to the browser. The process
    // id decides only when neither owner nor parent is named, which is why 411 with two empty
    // names matches and 410 with Music as parent does not.
    const QSet<qint32> browserPIDs{410, 411};
    const struct {
        const char *name;
        QString target, owner, parent;
        std::optional<qint32> pid;
        bool matches;
    } cases[] = {
        {"owned by the target", Browser, Browser, "", 999, true},
        {"another bundle whose parent is the target", Browser, "com.example.browser.helper", Browser, 999,
         true},
        {"no owner, the target's process", Browser, "", "", 411, true},
        {"another application's media on the target's process", Browser, Music, "", 410, false},
        {"another application as parent", Browser, "", Music, 410, false},
        {"no owner and no process id", Browser, "", "", std::nullopt, false},
        {"no owner, process id 0", Browser, "", "", 0, false},
        {"no owner, another process", Browser, "", "", 77, false},
        {"empty target", "", "", "", 410, false},
        {"empty target with an empty owner named", "", "", "", std::nullopt, false},
    };
    // The last two rows of the table keep an empty target from matching an equally empty owner.
    for (const auto &c : cases)
        EXPECT_EQ(LYMediaOwnerMatches(c.target, c.owner, c.parent, c.pid, browserPIDs), c.matches) << c.name;
}

TEST(MediaOwnerTest, SameOwnerByProcessIdElseByNames) {
    using R = MediaOwnerRecord;
    // Positive process ids outrank names: 410 and 410 are the same owner even as "a" and "b",
    // while 410 and 411 differ although both say Music. An id on one side only is a mismatch too.
    // Names are compared only when neither side has a usable id; a missing id and 0 count alike
    // there, and two empty names never make a match.
    const struct {
        const char *name;
        R first, second;
        bool same;
    } cases[] = {
        {"same positive process id", {410, "a", ""}, {410, "b", ""}, true},
        {"different process ids", {410, Music, ""}, {411, Music, ""}, false},
        {"one process id missing", {410, Music, ""}, {std::nullopt, Music, ""}, false},
        {"no process ids, same owner", {std::nullopt, Music, ""}, {0, Music, ""}, true},
        {"no process ids, owners differ, same parent", {0, "a", Browser}, {0, "b", Browser}, true},
        {"no process ids, nothing named", {0, "", ""}, {0, "", ""}, false},
        {"no process ids, different names", {0, "a", "p"}, {0, "b", "q"}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LYMediaSameOwner(c.first, c.second), c.same) << c.name;
}

// Elapsed time needs the (virtual) wall clock.
class MediaElapsedTest : public LYTestFixture {
  protected:
    // Whole milliseconds, counted back from the wall clock the tested function is compared
    // against; a negative argument gives a time in the future. The exact results below rely on
    // that clock standing still between building the table and the calls.
    QVariant secondsAgo(double seconds) const {
        return QDateTime::fromMSecsSinceEpoch(qint64((LYWallTime() - seconds) * 1000), Qt::UTC);
    }
};

TEST_F(MediaElapsedTest, AdvancesOnlyWhilePlayingWithinTenDaysAndStopsAtTheEnd) {
    // Expected values are elapsed plus age times rate, cut at a finite positive duration: 20 + 10
    // * 2 = 40, and 95 + 10 = 105 becomes 100. Duration 0 is no cap, so 20 + 10 gives 30. An
    // elapsed time that is not finite counts as 0 and still advances to 10, whereas an infinite
    // rate or an unusable timestamp leaves 20 as it is.
    const double inf = qInf(), nan = qQNaN();
    const struct {
        const char *name;
        bool playing;
        QVariant timestamp;
        double elapsed, duration, rate, expected;
    } cases[] = {
        {"playing, 10 s old", true, secondsAgo(10), 20, 0, 1, 30},
        {"capped at the duration", true, secondsAgo(10), 95, 100, 1, 100},
        {"paused is not advanced", false, secondsAgo(10), 20, 100, 1, 20},
        {"double rate", true, secondsAgo(10), 20, 100, 2, 40},
        {"rate zero", true, secondsAgo(10), 20, 100, 0, 20},
        {"timestamp in the future", true, secondsAgo(-30), 20, 100, 1, 20},
        {"timestamp eleven days old", true, secondsAgo(11 * 86400), 20, 0, 1, 20},
        {"timestamp not a date", true, QVariant(1700000000.0), 20, 100, 1, 20},
        {"negative elapsed", false, QVariant(), -5, 100, 1, 0},
        {"elapsed not finite", true, secondsAgo(10), nan, 100, 1, 10},
        {"infinite rate", true, secondsAgo(10), 20, 100, inf, 20},
        {"infinite duration is no cap", false, QVariant(), 500, inf, 1, 500},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(LYMediaElapsed(c.playing, c.timestamp, c.elapsed, c.duration, c.rate), c.expected)
            << c.name;
}

TEST(MediaSessionTest, GateNeedsAnUnlockedConsoleSessionOfTheRealUser) {
    // The one dictionary that passes. It has no lock key at all, so a missing lock key means
    // unlocked, in contrast to the login and user keys.
    const QVariantMap open{
        {LYSessionOnConsoleKey, true}, {LYSessionLoginDoneKey, true}, {LYSessionUserIDKey, 501}};
    // Both helpers change a copy, so each row departs from the passing dictionary in a single key
    // and a failure points at that key.
    const auto with = [&](const QString &key, const QVariant &value) {
        QVariantMap map = open;
        map.insert(key, value);
        return map;
    };
    const auto without = [&](const QString &key) {
        QVariantMap map = open;
        map.remove(key);
        return map;
    };
    // The user id has to be a whole number: the text "501" and 501.5 are refused instead of being
    // converted. Either spelling of the lock key closes the gate when true.
    const struct {
        const char *name;
        bool secureInput;
        std::optional<QVariantMap> session;
        quint32 realUser;
        bool allowed;
    } cases[] = {
        {"open", false, open, 501, true},
        {"secure input", true, open, 501, false},
        {"no dictionary", false, std::nullopt, 501, false},
        {"not on console", false, with(LYSessionOnConsoleKey, false), 501, false},
        {"login not done", false, with(LYSessionLoginDoneKey, false), 501, false},
        // Unlike the other gates, a missing login or user key closes this one.
        {"login key missing", false, without(LYSessionLoginDoneKey), 501, false},
        {"user key missing", false, without(LYSessionUserIDKey), 501, false},
        {"session of another user than the real one", false, open, 502, false},
        {"user id as text", false, with(LYSessionUserIDKey, QStringLiteral("501")), 501, false},
        {"user id with a fraction", false, with(LYSessionUserIDKey, 501.5), 501, false},
        {"locked", false, with(LYSessionScreenIsLockedKey, true), 501, false},
        {"locked, other spelling", false, with(LYSessionScreenLockedKey, true), 501, false},
        {"lock said false", false, with(LYSessionScreenLockedKey, false), 501, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LYMediaSessionOpen(c.secureInput, c.session, c.realUser), c.allowed) << c.name;
}

TEST(MediaSnapshotTest, EmptySnapshotHasNineKeysAndNoCapabilities) {
    const MediaSnapshot empty = LYMediaEmpty(Music);
    // The list is compared in order, and the map yields its keys sorted, so the expected names
    // must stay alphabetical.
    EXPECT_EQ(empty.keys(), (QStringList{"album", "artist", "available", "bundleID", "capabilities",
                                         "duration", "elapsed", "playing", "title"}));
    EXPECT_EQ(empty.value(LYMediaBundleIDKey), Music);
    EXPECT_EQ(empty.value(LYMediaAvailableKey), false);
    EXPECT_TRUE(empty.value(LYMediaCapabilitiesKey).toStringList().isEmpty());
    EXPECT_EQ(LYMediaEmpty().value(LYMediaBundleIDKey).toString(), QString(""));
}

TEST(MediaTimeTextTest, MinutesThenHoursAndADashForNonsense) {
    // Fractions are cut, not rounded: 125.99 still reads 2:05. Hours are not folded into days, and
    // the last accepted value is 366 days, 31622400 / 3600 = 8784 hours; one second more gives the
    // dash.
    const struct {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "0:00"},
        {125, "2:05"},
        {125.99, "2:05"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {86399, "23:59:59"},
        {31622400, "8784:00:00"},
        {31622401, "—"},
        {-1, "—"},
        {qQNaN(), "—"},
        {qInf(), "—"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LYMediaTimeText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

} // namespace
