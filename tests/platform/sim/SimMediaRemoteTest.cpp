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

} // namespace
