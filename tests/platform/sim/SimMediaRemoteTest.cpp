#include "SimDesktopTest.h"

#include "platform/MediaRemote.h"
#include "platform/sim/SimMediaRemote.h"

namespace {

class SimMediaRemoteTest : public SimDesktopTest {
  protected:
    SimMediaRemote &media = desktop().mediaRemote();

    double elapsed() {
        return media.nowPlaying().info->value("kMRMediaRemoteNowPlayingInfoElapsedTime").toDouble();
    }
    // The position a reader of the information works out now.
    double position() {
        const SimNowPlaying now = media.nowPlaying();
        const double stamped =
            double(
                now.info->value("kMRMediaRemoteNowPlayingInfoTimestamp").toDateTime().toMSecsSinceEpoch()) /
            1000;
        const double rate = now.info->value("kMRMediaRemoteNowPlayingInfoPlaybackRate").toDouble();
        return elapsed() + (now.playing ? rate * (LYWallTime() - stamped) : 0);
    }
};

// A song of 4:29 started at 1:02: the clock runs while it plays, a pause
// keeps the position played, play goes on from there, and at the end the
// player stops there; play then starts the song again.
TEST_F(SimMediaRemoteTest, ThePlayerKeepsTimeLikeAPlayer) {
    media.setNowPlaying({SimNowPlayingInfo("晴天", "周杰伦", "叶惠美", 269, 62), 77, true, {}});
    dispatch().advance(10);
    EXPECT_DOUBLE_EQ(position(), 72);

    ASSERT_TRUE(media.sendCommand(LYMediaRemoteCommandTogglePlayPause));
    dispatch().advance(30);
    EXPECT_FALSE(media.nowPlaying().playing);
    EXPECT_DOUBLE_EQ(position(), 72);

    ASSERT_TRUE(media.sendCommand(LYMediaRemoteCommandTogglePlayPause));
    EXPECT_DOUBLE_EQ(*media.endsAt(), LYWallTime() + 197);
    dispatch().advance(300);
    EXPECT_FALSE(media.nowPlaying().playing);
    EXPECT_DOUBLE_EQ(position(), 269);
    EXPECT_FALSE(media.endsAt());

    ASSERT_TRUE(media.sendCommand(LYMediaRemoteCommandTogglePlayPause));
    EXPECT_TRUE(media.nowPlaying().playing);
    EXPECT_DOUBLE_EQ(position(), 0);
}

// A player with three tracks: next moves on, from the last to the first;
// previous goes back to the track before within a track's first seconds and
// otherwise starts the track again. A new track starts at its beginning and
// plays on, or stays paused.
TEST_F(SimMediaRemoteTest, NextAndPreviousMoveThroughTheTracks) {
    const QList<QVariantMap> tracks{SimNowPlayingInfo("甲", "乐队", "专辑", 200, 0),
                                    SimNowPlayingInfo("乙", "乐队", "专辑", 150, 0),
                                    SimNowPlayingInfo("丙", "歌手", "单曲", 100, 0)};
    SimNowPlaying playing{SimNowPlayingInfo("甲", "乐队", "专辑", 200, 62), 77, true, {}};
    playing.tracks = tracks;
    media.setNowPlaying(playing);
    const struct {
        const char *name;
        double after; // seconds played first
        int command;
        const char *title;
        double position; // just after the command
        bool playing;
    } steps[] = {
        {"next", 10, LYMediaRemoteCommandNextTrack, "乙", 0, true},
        {"previous within the first seconds", 2, LYMediaRemoteCommandPreviousTrack, "甲", 0, true},
        {"previous further in", 20, LYMediaRemoteCommandPreviousTrack, "甲", 0, true},
        {"previous from the first track", 1, LYMediaRemoteCommandPreviousTrack, "丙", 0, true},
        {"next from the last track", 30, LYMediaRemoteCommandNextTrack, "甲", 0, true},
        {"pause", 40, LYMediaRemoteCommandTogglePlayPause, "甲", 40, false},
        {"next while paused", 5, LYMediaRemoteCommandNextTrack, "乙", 0, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        dispatch().advance(step.after);
        const quint64 changes = media.changeCount();
        ASSERT_TRUE(media.sendCommand(step.command));
        EXPECT_GT(media.changeCount(), changes);
        const SimNowPlaying now = media.nowPlaying();
        EXPECT_EQ(now.info->value("kMRMediaRemoteNowPlayingInfoTitle").toString(), step.title);
        EXPECT_EQ(now.playing, step.playing);
        EXPECT_DOUBLE_EQ(position(), step.position);
    }
    dispatch().advance(10);
    EXPECT_DOUBLE_EQ(position(), 0) << "paused";
    ASSERT_TRUE(media.sendCommand(LYMediaRemoteCommandTogglePlayPause));
    EXPECT_DOUBLE_EQ(*media.endsAt(), LYWallTime() + 150) << "the new track's end";
    EXPECT_EQ(media.nowPlaying().info->value("kMRMediaRemoteNowPlayingInfoArtist").toString(), "乐队");
}

// At the end of a track the next one plays from its start, however long
// nobody looked (two ends passed at once), and after the last one playback
// stops at its end.
TEST_F(SimMediaRemoteTest, AtTheEndOfATrackTheNextPlaysAndTheLastStops) {
    SimNowPlaying playing{SimNowPlayingInfo("甲", "乐队", "专辑", 200, 190), 77, true, {}};
    playing.tracks = {
        SimNowPlayingInfo("甲", "乐队", "专辑", 200, 0), SimNowPlayingInfo("乙", "乐队", "专辑", 150, 0),
        SimNowPlayingInfo("丙", "歌手", "单曲", 100, 0), SimNowPlayingInfo("丁", "歌手", "单曲", 60, 0)};
    media.setNowPlaying(playing);
    const struct {
        const char *name;
        double after; // seconds since the step before
        const char *title;
        double position;
        bool playing;
    } steps[] = {
        {"before the end", 9, "甲", 199, true},      {"past the end", 6, "乙", 5, true},
        {"two ends passed", 250, "丁", 5, true},     {"the last one ended", 60, "丁", 60, false},
        {"and stays stopped", 600, "丁", 60, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        dispatch().advance(step.after);
        const SimNowPlaying now = media.nowPlaying();
        EXPECT_EQ(now.info->value("kMRMediaRemoteNowPlayingInfoTitle").toString(), step.title);
        EXPECT_EQ(now.playing, step.playing);
        EXPECT_NEAR(position(), step.position, 0.001);
        EXPECT_EQ(media.endsAt().has_value(), step.playing);
    }
}

} // namespace
