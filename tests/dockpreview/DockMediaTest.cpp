/*
 * Drives the dock's media reader against a simulated desktop and checks the snapshot it publishes.
 * Most tests launch an application, give it something to play, call startForBundleID and then
 * settle, which lets the read finish on a manually advanced clock; tick carries on to later reads.
 * Media comes either from the system's session or, for two players, from scripts. The tests also
 * interrupt reads, withhold or delay answers and change permissions, expecting an empty snapshot
 * instead of stale media. The last test repeats a read on real threads and a real event loop.
 */
#include "base/LYQtDispatch.h"
#include "dockpreview/MediaFixture.h"
#include "platform/Session.h"
#include "support/LYSimFixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QThread>
#include <QTimer>

namespace {

class DockMediaTest : public MediaFixture {};

TEST_F(DockMediaTest, TargetsSystemMediaIsPublishedAndAnotherApplicationsIsNot) {
    SimApplication &browser = launch(Browser, "浏览器");
    SimApplication &other = launch("com.example.radio", "电台");
    // The last two numbers are the duration, 200 s, and the position, 20 s.
    playThroughSystem(browser, SimNowPlayingInfo("新闻", "电台", "早间", 200, 20));
    media.startForBundleID(Browser);
    settle();

    MediaSnapshot snapshot = media.snapshot();
    EXPECT_EQ(snapshot.value(LYMediaAvailableKey), true);
    EXPECT_EQ(snapshot.value(LYMediaBundleIDKey), Browser);
    EXPECT_EQ(snapshot.value(LYMediaTitleKey), "新闻");
    EXPECT_EQ(snapshot.value(LYMediaBackendKey), LYMediaBackendSystem);
    // Seek is offered because the duration is known, previous and next because the info does not
    // prohibit skipping.
    EXPECT_EQ(snapshot.value(LYMediaCapabilitiesKey).toStringList(),
              (QStringList{"playPause", "previous", "next", "seek"}));
    EXPECT_TRUE(media.timerRunning());
    // The first read is over, but the timer stays on to start the next ones.
    EXPECT_FALSE(media.reading());

    // The elapsed time follows the clock while playing.
    tick();
    tick();
    // The position was 20 at the start of the clock, so after 2 s of simulated time it must read
    // 22.
    EXPECT_DOUBLE_EQ(media.snapshot().value(LYMediaElapsedKey).toDouble(),
                     20 + LYUptime() - LYManualDispatch::kStartUptime);

    // Another application takes the session, even on the target's process: not shown.
    remote.setNowPlaying({SimNowPlayingInfo("歌", "歌手", "专辑", 100, 1), browser.pid(), true,
                          SimNowPlayingClient("com.example.radio")});
    tick();
    // The empty snapshot still carries the target's bundle ID. The client named in the session
    // counts for more than the process, which here is the browser's own.
    EXPECT_EQ(media.snapshot(), LYMediaEmpty(Browser));
    // Nor media that names no owner on a process that is not the target's.
    remote.setNowPlaying({SimNowPlayingInfo("歌", "歌手", "专辑", 100, 1), other.pid(), true, std::nullopt});
    tick();
    EXPECT_EQ(media.snapshot(), LYMediaEmpty(Browser));
}

// The player moves on to its next track at the end of one and stops after
// the last: the reads follow, with the title, the position and the state.
TEST_F(DockMediaTest, TheReadsFollowThePlayerToItsNextTrackAndToItsStop) {
    SimApplication &browser = launch(Browser, "浏览器");
    // The first track starts at 98 of 100 s, so it ends 2 s into the test.
    SimNowPlaying playing{SimNowPlayingInfo("新闻", "电台", "早间", 100, 98), browser.pid(), true,
                          SimNowPlayingClient(Browser)};
    playing.tracks = {SimNowPlayingInfo("新闻", "电台", "早间", 100, 0),
                      SimNowPlayingInfo("天气", "电台", "早间", 30, 0)};
    remote.setNowPlaying(playing);
    media.startForBundleID(Browser);
    settle();
    const auto played = [] { return LYUptime() - LYManualDispatch::kStartUptime; };
    // By 5 s the second track has been playing for about 3 s, which is why the expected position
    // below is the played time less 2.
    while (played() < 5)
        tick();
    MediaSnapshot snapshot = media.snapshot();
    EXPECT_EQ(snapshot.value(LYMediaTitleKey), "天气");
    EXPECT_EQ(snapshot.value(LYMediaPlayingKey), true);
    EXPECT_EQ(snapshot.value(LYMediaDurationKey).toDouble(), 30);
    EXPECT_NEAR(snapshot.value(LYMediaElapsedKey).toDouble(), played() - 2, 0.01);

    // The second track ends at 2 + 30 = 32 s, so by 40 s the player has stopped. The position then
    // stays at the duration, 30, and does not run on with the clock.
    while (played() < 40)
        tick();
    snapshot = media.snapshot();
    EXPECT_EQ(snapshot.value(LYMediaTitleKey), "天气");
    EXPECT_EQ(snapshot.value(LYMediaPlayingKey), false);
    EXPECT_EQ(snapshot.value(LYMediaElapsedKey).toDouble(), 30);
}

TEST_F(DockMediaTest, CallsFromAnotherThreadArePostedToMain) {
    launch(Browser, "浏览器");
    LYSerialQueue queue("local.lanye.test");
    QList<std::optional<LYError>> outcomes;
    // Both calls are made on the queue and must reach main in this order, so that the command
    // finds the target already set.
    queue.async([&] {
        media.startForBundleID(Browser);
        media.performCommand("playPause", 0, [&](const std::optional<LYError> &error) { outcomes << error; });
    });
    // Runs the work of this queue alone. What it posted to main is still pending, so neither the
    // target nor the outcome may have changed yet.
    dispatch().drain("local.lanye.test");
    EXPECT_EQ(media.bundleID(), "");
    EXPECT_TRUE(outcomes.isEmpty());
    dispatch().runUntilIdle();
    EXPECT_EQ(media.bundleID(), Browser);
    // Stops the test here if no outcome came, since the next line indexes the list.
    ASSERT_EQ(outcomes.size(), 1); // refused on main: nothing is playing
    EXPECT_EQ(outcomes[0]->code, 1);
}

TEST_F(DockMediaTest, WithoutDurationOrSkipsTheCapabilitiesShrink) {
    SimApplication &browser = launch(Browser, "浏览器");
    // A duration of 0 takes away seek, and the prohibition added below takes away previous and
    // next, which leaves playPause.
    QVariantMap info = SimNowPlayingInfo("直播", "", "", 0, 5);
    info.insert("kMRMediaRemoteNowPlayingInfoProhibitsSkip", true);
    playThroughSystem(browser, info);
    media.startForBundleID(Browser);
    settle();
    EXPECT_EQ(media.snapshot().value(LYMediaCapabilitiesKey).toStringList(), QStringList{"playPause"});
    EXPECT_EQ(media.snapshot().value(LYMediaDurationKey).toDouble(), 0);
}

TEST_F(DockMediaTest, LateReadsAreNotPublished) {
    SimApplication &browser = launch(Browser, "浏览器");
    launch("com.example.mail", "邮件");
    // Each row interrupts a read in flight in its own way. Stopping leaves an empty snapshot
    // without a target; the other rows keep the target that is current afterwards.
    const struct {
        const char *name;
        std::function<void()> meanwhile;
        MediaSnapshot expected;
    } cases[] = {
        {"stop", [&] { media.stop(); }, LYMediaEmpty()},
        {"another target", [&] { media.startForBundleID("com.example.mail"); },
         LYMediaEmpty("com.example.mail")},
        {"screen locked", [&] { session.lockScreen(); }, LYMediaEmpty(Browser)},
        {"secure input", [&] { session.setSecureInput(true); }, LYMediaEmpty(Browser)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row may have left the screen locked, secure input on or another target set.
        // All of it is undone, and the old read ended, before published is cleared, so that
        // nothing from an earlier row counts in this one.
        media.stop();
        settle();
        session.unlockScreen();
        session.setSecureInput(false);
        published.clear();
        playThroughSystem(browser, SimNowPlayingInfo("新闻", "", "", 100, 0));
        media.startForBundleID(Browser);
        // Without a read in flight the interruption would prove nothing, so the row ends here if
        // none has begun.
        ASSERT_TRUE(media.reading());
        c.meanwhile();
        settle();
        // Looks through everything published and not just the final snapshot, so a title that
        // appeared briefly and was then replaced would also fail.
        EXPECT_FALSE(publishedTitles().contains("新闻"));
        EXPECT_EQ(media.snapshot(), c.expected);
        EXPECT_FALSE(media.reading());
    }
}

TEST_F(DockMediaTest, StopDuringAReadEmptiesTheArtworkButTheOldReadStillEndsIt) {
    SimApplication &browser = launch(Browser, "浏览器");
    QVariantMap info = SimNowPlayingInfo("新闻", "", "", 100, 0);
    // The artwork gives the cache an entry, so that the count of 0 after stop shows it was
    // emptied.
    info.insert("kMRMediaRemoteNowPlayingInfoArtworkData", png(QSize(64, 64)));
    playThroughSystem(browser, info);
    media.startForBundleID(Browser);
    settle();
    EXPECT_EQ(media.artworkCount(), 1);

    dispatch().advance(1); // the timer starts a read
    ASSERT_TRUE(media.reading());
    // Stop must raise this number even though the read that began under the old one is still out.
    const quint64 before = media.generation();
    media.stop();
    EXPECT_GT(media.generation(), before);
    EXPECT_EQ(media.snapshot(), LYMediaEmpty());
    EXPECT_FALSE(media.timerRunning());
    EXPECT_EQ(media.artworkCount(), 0);
    // Stop does not clear the reading flag; the old read does so when it ends, as the settle below
    // shows.
    EXPECT_TRUE(media.reading());

    const int calls = remote.callCount();
    settle();
    EXPECT_FALSE(media.reading());
    EXPECT_EQ(remote.callCount(), calls); // the void read asked nothing, and nothing restarted
    EXPECT_EQ(media.snapshot(), LYMediaEmpty());
}

TEST_F(DockMediaTest, EightUnansweredCallsStopFurtherCallsUntilAnswersCome) {
    SimApplication &browser = launch(Browser, "浏览器");
    playThroughSystem(browser, SimNowPlayingInfo("新闻", "", "", 100, 0));
    // Calls are accepted but stay unanswered, so they pile up from one read to the next.
    remote.setAnswer(SimMediaRemote::Answer::Never);
    media.startForBundleID(Browser);
    settle();
    // Each read asks for the owner (two calls) and gives up after 1.2 s.
    EXPECT_EQ(remote.callCount(), 2);
    EXPECT_NEAR(LYUptime() - LYManualDispatch::kStartUptime, 1.2, 1e-9);
    // Three more reads take the count from 2 to 8. The remaining ticks must add nothing; at two
    // calls each, five further reads would have made it 12.
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(remote.callCount(), 8);
    EXPECT_EQ(remote.waitingCalls(), 8);
    EXPECT_EQ(media.snapshot(), LYMediaEmpty(Browser));

    remote.setAnswer(SimMediaRemote::Answer::Now);
    // Answering the eight old calls frees their places. Until then the limit would keep the next
    // tick from asking anything, even though new calls are now answered at once.
    remote.answerWaitingCalls();
    tick();
    EXPECT_EQ(media.snapshot().value(LYMediaTitleKey), "新闻");
}

TEST_F(DockMediaTest, LateAnswersWithinTheWaitCountAndLaterOnesDoNot) {
    SimApplication &browser = launch(Browser, "浏览器");
    playThroughSystem(browser, SimNowPlayingInfo("新闻", "", "", 100, 0));
    // 1.1 s is within the wait of 1.2 s. The info is asked for after the owner is known, so the
    // two delays add up to more than 1.2 s and the wait must start afresh for the later call.
    remote.setAnswer(SimMediaRemote::Answer::Late, 1.1);
    media.startForBundleID(Browser);
    settle();
    EXPECT_EQ(media.snapshot().value(LYMediaTitleKey), "新闻");

    // Now the info alone comes too late, at 1.3 s. The title published before must give way to an
    // empty snapshot and not linger.
    remote.setAnswer(LYMediaRemoteFunction::GetNowPlayingInfo, SimMediaRemote::Answer::Late, 1.3);
    tick();
    EXPECT_EQ(media.snapshot(), LYMediaEmpty(Browser));
}

TEST_F(DockMediaTest, SessionPassingToAnotherPlayerDuringTheReadGivesNothing) {
    SimApplication &browser = launch(Browser, "浏览器");
    SimApplication &radio = launch("com.example.radio", "电台");
    playThroughSystem(browser, SimNowPlayingInfo("新闻", "", "", 100, 0));
    // Switches the owner at the moment the info is requested, after the first owner check has
    // passed. The title stays the same, so only another look at the owner can tell that the media
    // is no longer the browser's.
    remote.setCallObserver([&](LYMediaRemoteFunction function) {
        if (function == LYMediaRemoteFunction::GetNowPlayingInfo)
            remote.setNowPlaying(
                {SimNowPlayingInfo("新闻", "", "", 100, 0), radio.pid(), true, std::nullopt});
    });
    media.startForBundleID(Browser);
    settle();
    EXPECT_EQ(media.snapshot(), LYMediaEmpty(Browser));
}

TEST_F(DockMediaTest, TheGateComparesTheSessionUserWithTheRealUserId) {
    SimApplication &browser = launch(Browser, "浏览器");
    playThroughSystem(browser, SimNowPlayingInfo("新闻", "", "", 100, 0));
    // Changes the real user alone; the effective user still matches the session, as the assertion
    // below confirms.
    session.setRealUserID(SimSession::DefaultUserID + 1);
    // The effective user's session is usable for the other features...
    ASSERT_TRUE(LYSessionUsable(session.currentDictionary(), session.effectiveUserID()));
    media.startForBundleID(Browser);
    settle();
    // ...but not for media, and nothing was asked of the system.
    EXPECT_EQ(media.snapshot(), LYMediaEmpty(Browser));
    // The check comes before the first request, not just before publishing.
    EXPECT_EQ(remote.callCount(), 0);
}

TEST_F(DockMediaTest, MusicIsReadThroughItsScriptsOnlyWithThePermission) {
    launch(Music, "音乐");
    // This player hands over its cover as image data, so the last field, the cover's address,
    // stays empty.
    playInPlayer(Music, {"晴天", "周杰伦", "叶惠美", 269, png(QSize(600, 400)), {}});
    players.setPosition(Music, 42);
    media.startForBundleID(Music);
    settle();

    const MediaSnapshot snapshot = media.snapshot();
    EXPECT_EQ(snapshot.value(LYMediaBackendKey), LYMediaBackendAutomation);
    EXPECT_EQ(snapshot.value(LYMediaTitleKey), "晴天");
    EXPECT_EQ(snapshot.value(LYMediaArtistKey), "周杰伦");
    EXPECT_EQ(snapshot.value(LYMediaDurationKey), 269.0);
    EXPECT_EQ(snapshot.value(LYMediaElapsedKey), 42.0);
    EXPECT_EQ(snapshot.value(LYMediaPlayingKey), true);
    EXPECT_FALSE(snapshot.contains(LYMediaArtworkURLKey));
    // The cover is scaled to fit 320 points a side with its proportions kept: 600 x 400 becomes
    // 320 wide and 400 * 320 / 600 = 213 high.
    EXPECT_EQ(snapshot.value(LYMediaArtworkKey).value<QImage>().size(), QSize(320, 213));
    ASSERT_EQ(players.scripts().size(), 2); // the track, then its cover

    // The cover comes from the cache while the track stays.
    tick();
    // The second read adds one script, for the track; fetching the cover again would have made it
    // 4.
    EXPECT_EQ(players.scripts().size(), 3);
    EXPECT_EQ(media.snapshot().value(LYMediaArtworkKey).value<QImage>().size(), QSize(320, 213));

    // Without the permission the player is not scripted, and no one is asked.
    players.setPermission(Music, LYAutomationWouldRequireConsent);
    tick();
    EXPECT_EQ(media.snapshot(), LYMediaEmpty(Music));
    EXPECT_EQ(players.scripts().size(), 3);
    EXPECT_EQ(players.promptCount(), 0);
}

TEST_F(DockMediaTest, SpotifysCoverIsDownloadedOnceAndItsDurationIsInMilliseconds) {
    launch(Spotify, "Spotify");
    const QString cover = "https://i.scdn.co/image/ab67616d0000b273";
    // The duration is given as 307000 and published as 307 s, while the position of 12.5 is
    // already in seconds and must not be divided.
    playInPlayer(Spotify, {"Clocks", "Coldplay", "A Rush of Blood", 307000, {}, cover});
    players.setPosition(Spotify, 12.5);
    network.serve(cover, {.body = png(QSize(640, 640))});
    media.startForBundleID(Spotify);
    settle();

    EXPECT_EQ(media.snapshot().value(LYMediaDurationKey), 307.0);
    EXPECT_EQ(media.snapshot().value(LYMediaElapsedKey), 12.5);
    EXPECT_EQ(media.snapshot().value(LYMediaArtworkKey).value<QImage>().size(), QSize(320, 320));
    tick();
    // Two reads have run by now, yet the list holds a single request, so the second took its cover
    // from the cache.
    EXPECT_EQ(network.requests(), QStringList{cover});
    EXPECT_TRUE(media.snapshot().contains(LYMediaArtworkKey));
}

TEST_F(DockMediaTest, PlayerFallbackOnlyForRunningMusicAndSpotify) {
    launch(Browser, "浏览器");
    // The permission is granted on purpose, so that its absence cannot be the reason the browser
    // is not scripted.
    players.setPermission(Browser, LYAutomationPermitted);
    media.startForBundleID(Browser);
    settle();
    media.startForBundleID(Music); // not running: never launched, never scripted
    settle();
    EXPECT_TRUE(players.scripts().isEmpty());
    EXPECT_EQ(media.snapshot(), LYMediaEmpty(Music));
}

} // namespace

// The read on real threads: the queue's worker waits while the answers come
// from the global pool, late.
class DockMediaThreadsTest : public ::testing::Test {
  protected:
    DockMediaThreadsTest() { LYDispatchEngine::install(&engine); }
    // The body runs before the members are destroyed, so the engine is no longer installed by the
    // time it goes. Members go in reverse order, so the engine must stay declared after sim.
    ~DockMediaThreadsTest() override { LYDispatchEngine::install(nullptr); }

    LYSimFixture sim;
    // Destroyed first: it waits for the answers still on the pool while the
    // platform is installed.
    LYQtDispatch engine;
};

TEST_F(DockMediaThreadsTest, AnswersFromOtherThreadsArePublishedOnMain) {
    SimApplication &browser = sim.desktop.launchApplication({"com.example.browser", "浏览器"});
    sim.desktop.mediaRemote().setNowPlaying({SimNowPlayingInfo("新闻", "", "", 100, 0), browser.pid(), true,
                                             SimNowPlayingClient(browser.bundleID())});
    // Answers after 10 ms, so the read really has to wait for another thread.
    sim.desktop.mediaRemote().setAnswer(SimMediaRemote::Answer::Late, 0.01);
    std::optional<MediaSnapshot> published;
    // Once false it stays false, so a single change reported off the main thread fails the test.
    bool onMain = true;
    {
        // The inner scope destroys media before the checks. The callback refers to published and
        // onMain, so both are declared outside and outlive it.
        LYDockMedia media;
        media.onChange = [&] {
            onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
            // Empty snapshots may be reported too, and these must not end the wait below.
            if (media.snapshot().value(LYMediaAvailableKey).toBool())
                published = media.snapshot();
        };
        media.startForBundleID("com.example.browser");
        // Changes are published on main, so this thread has to process events for them to arrive;
        // blocking it would hold them back.
        QEventLoop loop;
        QTimer hang;
        hang.start(10000);
        while (!published && hang.isActive())
            loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
        media.stop();
    }
    ASSERT_TRUE(published);
    EXPECT_EQ(published->value(LYMediaTitleKey), "新闻");
    EXPECT_TRUE(onMain);
}
