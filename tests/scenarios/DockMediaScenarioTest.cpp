#include "base/QYIsolatedName.h"
#include "platform/MediaRemote.h"
#include "platform/sim/SimAutomation.h"
#include "platform/sim/SimMediaRemote.h"
#include "scenarios/DockPreviewScenarioFixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// A player kept in the Dock plays; resting on its icon shows the media card
// in the preview, whose buttons reach the player through the program.
class DockMediaScenarioTest : public DockPreviewScenarioFixture {
  protected:
    void launchWithMedia(const QString &bundleID, const QString &name) {
        QJsonObject settings = DPDefaultSettings();
        settings["mediaEnabled"] = true;
        launch({{.bundleID = bundleID, .name = name}}, settings);
    }
    // The one control of the card on screen with this name.
    template <typename T> T *part(const QString &name) {
        // Each render leaves the previous card to the event loop's deferred deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<T *> found = preview().presenter().panel()->findChildren<T *>(name);
        EXPECT_EQ(found.size(), 1) << name.toStdString();
        return found.isEmpty() ? nullptr : found.first();
    }
    // Rests on the player's icon for the delay, the scan and the first media read.
    void openPlayer(const SimApplication &player) {
        moveTo(icon(player.bundleID()).center(), 0.5);
        drainMedia();
    }

    SimMediaRemote &remote = desktop().mediaRemote();
    SimAutomation &players = desktop().automation();
};

TEST_F(DockMediaScenarioTest,
       APlayingApplicationShowsTheMediaCardInPlaceOfItsCardsAndItsButtonsReachTheSystem) {
    SimApplication &music = desktop().launchApplication({.bundleID = SimAutomation::Music, .name = "Music"});
    music.addWindow({.title = "音乐", .frame = QRectF(200, 120, 800, 520)});
    SimNowPlaying playing{SimNowPlayingInfo("晴天", "周杰伦", "叶惠美", 269, 83), music.pid(), true,
                          SimNowPlayingClient(SimAutomation::Music)};
    playing.tracks = {*playing.info, SimNowPlayingInfo("远航", "海边乐队", "潮汐", 201, 0)};
    remote.setNowPlaying(playing);
    launchWithMedia(SimAutomation::Music, "Music");
    openPlayer(music);

    ASSERT_TRUE(preview().isVisible());
    ASSERT_TRUE(preview().presenter().panelVisible());
    EXPECT_EQ(preview().items().size(), 1) << "its window was scanned";
    EXPECT_EQ(preview().presenter().picker(), nullptr) << "the media card stands in place of the cards";
    EXPECT_EQ(preview().presenter().panelCG().height(), 230);
    EXPECT_EQ(part<QLabel>("mediaTitle")->text(), QYIsolatedName("晴天"));
    EXPECT_EQ(part<QLabel>("mediaArtist")->text(), QYIsolatedName("周杰伦"));
    EXPECT_EQ(part<QPushButton>("playPause")->text(), "暂停");
    saveScreen("dock-media-card.png");

    // A second press while the first is on its way is refused into the run log.
    part<QPushButton>("playPause")->click();
    part<QPushButton>("playPause")->click();
    drainMedia();
    EXPECT_EQ(remote.commands(), QList<int>{LYMediaRemoteCommandTogglePlayPause});
    EXPECT_EQ(logged(delegate_).filter("上一项媒体操作仍在处理中。").size(), 1);
    EXPECT_EQ(part<QPushButton>("playPause")->text(), "播放") << "the card is redrawn from the fresh read";
    EXPECT_TRUE(preview().isVisible());

    part<QPushButton>("next")->click();
    drainMedia();
    EXPECT_EQ(part<QLabel>("mediaTitle")->text(), QYIsolatedName("远航"))
        << "the player plays its next track";
    EXPECT_EQ(part<QLabel>("mediaArtist")->text(), QYIsolatedName("海边乐队"));
}

// A track's title of a megabyte: the card shows, its title cut short in the
// room it has.
TEST_F(DockMediaScenarioTest, AMegabyteTitleShowsTheCardWithTheTitleCutShort) {
    SimApplication &music = desktop().launchApplication({.bundleID = SimAutomation::Music, .name = "Music"});
    music.addWindow({.title = "音乐", .frame = QRectF(200, 120, 800, 520)});
    const QString title(1 << 20, QChar(0x5C9A));
    remote.setNowPlaying({SimNowPlayingInfo(title, "周杰伦", "叶惠美", 269, 83), music.pid(), true,
                          SimNowPlayingClient(SimAutomation::Music)});
    launchWithMedia(SimAutomation::Music, "Music");
    openPlayer(music);

    ASSERT_TRUE(preview().presenter().panelVisible());
    QLabel *shown = part<QLabel>("mediaTitle");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QYIsolatedName(title));
    EXPECT_EQ(shown->width(), 270);
    saveScreen("dock-media-card-megabyte-title.png");
}

// Spotify has no window and the system names nothing playing: the preview
// waits for the player's own answer and then shows the card alone.
TEST_F(DockMediaScenarioTest, AWindowlessPlayerShowsTheCardWhenItsAnswerComesAndTakesTheExactScript) {
    SimApplication &spotify =
        desktop().launchApplication({.bundleID = SimAutomation::Spotify, .name = "Spotify"});
    players.setPermission(SimAutomation::Spotify, LYAutomationPermitted);
    players.setPlaylist(SimAutomation::Spotify, {{"夜曲", "周杰伦", "十一月的萧邦", 226000, {}, {}}});
    players.setPlayerState(SimAutomation::Spotify, SimPlayerState::Playing);
    launchWithMedia(SimAutomation::Spotify, "Spotify");

    moveTo(icon(spotify.bundleID()).center(), 0.5);
    EXPECT_TRUE(preview().opening()) << "no window: waiting for the media";
    EXPECT_FALSE(preview().presenter().panelVisible());
    drainMedia();
    ASSERT_TRUE(preview().isVisible());
    EXPECT_TRUE(preview().items().isEmpty());
    EXPECT_EQ(part<QLabel>("mediaTitle")->text(), QYIsolatedName("夜曲"));
    EXPECT_EQ(part<QLabel>("mediaElapsed")->text(), "0:00");

    part<QPushButton>("playPause")->click();
    drainMedia();
    const QString playPause = "with timeout of 1 seconds\n"
                              "if not application id \"com.spotify.client\" is running then error "
                              "\"播放器已退出\"\n"
                              "tell application id \"com.spotify.client\"\n"
                              "playpause\n"
                              "end tell\n"
                              "end timeout";
    EXPECT_EQ(players.scripts().count(playPause), 1);
    EXPECT_EQ(players.playerState(SimAutomation::Spotify), SimPlayerState::Paused);
    EXPECT_EQ(part<QPushButton>("playPause")->text(), "播放");
}

TEST_F(DockMediaScenarioTest, AWindowlessApplicationWithNothingPlayingClosesAfterTheMediaWait) {
    SimApplication &spotify =
        desktop().launchApplication({.bundleID = SimAutomation::Spotify, .name = "Spotify"});
    players.setPermission(SimAutomation::Spotify, LYAutomationPermitted);
    launchWithMedia(SimAutomation::Spotify, "Spotify");

    openPlayer(spotify);
    restWithMedia(3.2);
    EXPECT_TRUE(preview().opening());
    restWithMedia(0.4);
    EXPECT_FALSE(preview().interactionActive());
    EXPECT_FALSE(preview().presenter().panelVisible());
    EXPECT_EQ(preview().suppressedBundle(), SimAutomation::Spotify)
        << "it stays closed while the pointer rests";
}

} // namespace
