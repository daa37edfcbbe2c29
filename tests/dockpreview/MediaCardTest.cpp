/*
 * Tests the card that LYBuildMediaCard makes from a media snapshot: its geometry, the states of
 * its controls, its texts and the commands it sends. A test builds the card into a fresh root and
 * then finds the parts by object name, so those names are part of what is checked. Commands are
 * normally collected in a list; one test passes them to the real backend instead and rebuilds the
 * card to see the result. The last test writes pictures of the card to disk.
 */
#include "base/QYIsolatedName.h"
#include "dockpreview/LYMediaCard.h"
#include "dockpreview/MediaFixture.h"
#include "support/LYGrabFolder.h"
#include "ui/QYLabel.h"
#include "ui/QYSymbol.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

namespace {

class MediaCardTest : public MediaFixture {
  protected:
    // Builds the card into a fresh panel-sized root.
    QWidget &build(const MediaSnapshot &snapshot, int width = 420) {
        // Replacing the root destroys the previous card, so a pointer got from part() must not be
        // used after another build. The list of sent commands is not emptied here.
        root = std::make_unique<QWidget>();
        root->resize(width, 230);
        LYBuildMediaCard(root.get(), snapshot, target,
                         [this](const QString &command, double value) { sent << std::pair(command, value); });
        return *root;
    }

    template <typename T = QWidget> T *part(const QString &name) const { return root->findChild<T *>(name); }

    // The elapsed and the remaining time, one blank between them.
    QString timeLine() const {
        return part<QYLabel>("mediaElapsed")->text() + " " + part<QYLabel>("mediaRemaining")->text();
    }

    // The rectangle of a part with the origin at the root's bottom left.
    QRect fromBottom(const QString &name) const {
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. The cover has y
        // = 30 and height 90, so bottom() is 119 and the result is 230 - 119 - 1 = 110.
        const QRect frame = part(name)->geometry();
        return {frame.x(), root->height() - frame.bottom() - 1, frame.width(), frame.height()};
    }

    static MediaSnapshot playing(double duration, double elapsed, bool isPlaying = true) {
        MediaSnapshot snapshot = LYMediaEmpty(Music);
        snapshot.insert({{LYMediaAvailableKey, true},
                         {LYMediaTitleKey, "晴天"},
                         {LYMediaArtistKey, "周杰伦"},
                         {LYMediaDurationKey, duration},
                         {LYMediaElapsedKey, elapsed},
                         {LYMediaPlayingKey, isPlaying},
                         {LYMediaCapabilitiesKey, QStringList{"playPause", "previous", "next", "seek"}},
                         {LYMediaBackendKey, "automation"}});
        return snapshot;
    }

    // Icons cannot be compared directly, so both sides are rendered at 14 x 14 and compared as
    // images.
    static QImage sameIcon(const QString &symbol) { return QYSymbolIcon(symbol).pixmap(14, 14).toImage(); }

    // The process id 0 stands for no running application, so a card built with it has no
    // application icon to fall back on. Tests that need the icon put in the id of a launched
    // application.
    LYMediaCardTarget target{0, "音乐"};
    std::unique_ptr<QWidget> root;
    QList<std::pair<QString, double>> sent;
};

// The slider leaves 22 points at either side: 420 - 44 = 376. At a width of 200 that would leave
// 156, so the minimum of 180 applies. The two time labels share one rectangle and are kept apart
// by their alignment alone, which the test of the drawn times covers.
TEST_F(MediaCardTest, LayoutFromTheBottomLeft) {
    build(playing(200, 125));
    EXPECT_EQ(fromBottom("mediaCover"), QRect(20, 110, 90, 90));
    EXPECT_EQ(fromBottom("mediaTitle"), QRect(126, 166, 270, 26));
    EXPECT_EQ(fromBottom("mediaArtist"), QRect(126, 137, 270, 22));
    EXPECT_EQ(fromBottom("previous"), QRect(74, 68, 86, 30));
    EXPECT_EQ(fromBottom("playPause"), QRect(169, 68, 86, 30));
    EXPECT_EQ(fromBottom("next"), QRect(264, 68, 86, 30));
    EXPECT_EQ(fromBottom("mediaProgress"), QRect(22, 34, 376, 22));
    EXPECT_EQ(fromBottom("mediaElapsed"), QRect(24, 8, 372, 20));
    EXPECT_EQ(fromBottom("mediaRemaining"), QRect(24, 8, 372, 20));
    // A narrow panel keeps the slider at 180 points.
    build(playing(200, 125), 200);
    EXPECT_EQ(fromBottom("mediaProgress").width(), 180);
}

// The elapsed time is shown as reported while the remaining time stops at zero: 250 of 200 seconds
// reads 4:10 and −0:00. 366 days are 31,622,400 seconds, so one second more counts as no valid
// duration and the slider gives way to a notice. An elapsed time that is not a number turns both
// times into dashes but leaves the slider usable.
TEST_F(MediaCardTest, StatesOfButtonsSliderAndTimes) {
    MediaSnapshot noSkips = playing(200, 10);
    noSkips.insert(LYMediaCapabilitiesKey, QStringList{"playPause"});
    const struct {
        const char *name;
        MediaSnapshot snapshot;
        const char *middle, *symbol;
        bool skips, slider, seekable;
        const char *times;
    } cases[] = {
        {"playing", playing(200, 125), "暂停", "pause.fill", true, true, true, "2:05 −1:15"},
        {"paused", playing(200, 125, false), "播放", "play.fill", true, true, true, "2:05 −1:15"},
        {"past the end", playing(200, 250), "暂停", "pause.fill", true, true, true, "4:10 −0:00"},
        {"only play and pause", noSkips, "暂停", "pause.fill", false, true, false, "0:10 −3:10"},
        {"no duration", playing(0, 10), "暂停", "pause.fill", true, false, false, nullptr},
        {"longer than 366 days", playing(31622401, 10), "暂停", "pause.fill", true, false, false, nullptr},
        {"elapsed not a number", playing(3600, qQNaN()), "暂停", "pause.fill", true, true, true, "— −—"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        build(c.snapshot);
        auto *middle = part<QPushButton>("playPause");
        EXPECT_EQ(middle->text(), QString::fromUtf8(c.middle));
        EXPECT_EQ(middle->icon().pixmap(14, 14).toImage(), sameIcon(c.symbol));
        EXPECT_EQ(part("previous")->isEnabled(), c.skips);
        EXPECT_EQ(part("next")->isEnabled(), c.skips);
        auto *slider = part<QSlider>("mediaProgress");
        // Has to be an ASSERT, since the slider is dereferenced below when one is expected. The
        // slider and the notice exclude each other, and the continue skips the checks that need a
        // slider.
        ASSERT_EQ(slider != nullptr, c.slider);
        EXPECT_EQ(part("mediaNoDuration") != nullptr, !c.slider);
        if (!c.slider) {
            EXPECT_EQ(part<QYLabel>("mediaNoDuration")->text(), "播放器未提供有效时长");
            continue;
        }
        EXPECT_EQ(slider->isEnabled(), c.seekable);
        EXPECT_EQ(slider->accessibleName(), "播放进度");
        EXPECT_EQ(timeLine(), QString::fromUtf8(c.times));
    }
    build(playing(200, 250));
    EXPECT_EQ(part<QSlider>("mediaProgress")->value(), part<QSlider>("mediaProgress")->maximum());
}

// Beneath the slider the elapsed time starts where the slider starts and the
// remaining time ends where it ends, on a wide card as on a narrow one.
TEST_F(MediaCardTest, TheTimesStandAtTheEndsOfTheSlider) {
    for (const int width : {420, 300}) {
        SCOPED_TRACE(width);
        QWidget &card = build(playing(200, 60), width);
        // With the background painted, the bottom right corner gives the colour of whatever is not
        // ink.
        card.setAutoFillBackground(true);
        const QImage picture = card.grab().toImage();
        const double ratio = picture.devicePixelRatio();
        const QColor background = picture.pixelColor(picture.width() - 1, picture.height() - 1);
        // The ink of the times, between 8 and 28 points above the bottom.
        int left = picture.width(), right = -1;
        // The grab counts rows from the top and in device pixels: 28 to 8 points above the bottom
        // are rows 202 to 222, times the ratio. The slider ends 34 points above the bottom and so
        // stays out of the scan.
        for (int y = int((230 - 28) * ratio); y < int((230 - 8) * ratio); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixelColor(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        const QRect slider = part("mediaProgress")->geometry();
        // The tolerance takes in the labels' inset, 24 points against the slider's 22, and the
        // blank edges of the glyphs.
        EXPECT_NEAR(left / ratio, slider.left(), 6);
        EXPECT_NEAR(right / ratio, slider.right(), 6);
    }
}

TEST_F(MediaCardTest, ButtonsSendTheirCommandAndTheSliderSendsOneSeekWhenLetGo) {
    build(playing(200, 50));
    part<QPushButton>("previous")->click();
    part<QPushButton>("playPause")->click();
    part<QPushButton>("next")->click();
    auto *slider = part<QSlider>("mediaProgress");
    // Moves while the slider is held down must send nothing, so the count stays at the three
    // button presses. Letting go sends one seek with the last position in seconds: 0.75 of 200 is
    // 150.
    slider->setSliderDown(true);
    for (const double fraction : {0.3, 0.5, 0.75})
        slider->setSliderPosition(int(slider->maximum() * fraction));
    EXPECT_EQ(sent.size(), 3);
    slider->setSliderDown(false);
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent.mid(0, 3),
              (QList<std::pair<QString, double>>{{"previous", 0}, {"playPause", 0}, {"next", 0}}));
    EXPECT_EQ(sent[3].first, "seek");
    EXPECT_NEAR(sent[3].second, 150, 0.001);
}

TEST_F(MediaCardTest, PlayerTextsStayPlainAndTheApplicationStandsInForWhatIsMissing) {
    MediaSnapshot markup = playing(200, 50);
    markup.insert(LYMediaTitleKey, "<b>粗体</b> & <i>%1</i>");
    markup.insert(LYMediaArtistKey, "<img src=x>");
    build(markup);
    EXPECT_EQ(part<QYLabel>("mediaTitle")->text(), QYIsolatedName("<b>粗体</b> & <i>%1</i>"));
    // A QLabel left to guess the format would render such a title as rich text, so the format is
    // checked as well as the text.
    EXPECT_EQ(part<QYLabel>("mediaTitle")->textFormat(), Qt::PlainText);
    EXPECT_EQ(part<QYLabel>("mediaArtist")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(part<QLabel>("mediaCover")->pixmap().isNull());

    target.pid = launch(Music, "音乐", Qt::red).pid();
    MediaSnapshot untitled = playing(200, 50);
    untitled.remove(LYMediaTitleKey);
    untitled.remove(LYMediaArtistKey);
    build(untitled);
    EXPECT_EQ(part<QYLabel>("mediaTitle")->text(), QYIsolatedName("音乐"));
    EXPECT_EQ(part<QYLabel>("mediaArtist")->text(), "");
    // The running application's icon, scaled up into the square (its colour beside its initial).
    EXPECT_EQ(part<QLabel>("mediaCover")->pixmap().deviceIndependentSize(), QSizeF(90, 90));
    EXPECT_EQ(part<QLabel>("mediaCover")->pixmap().toImage().pixelColor(12, 45), QColor(Qt::red));

    // A cover of the media wins over the icon, scaled into the square.
    untitled.insert(LYMediaArtworkKey, QImage(320, 160, QImage::Format_RGB32));
    build(untitled);
    // The proportions are kept: 320 x 160 fits the square of 90 as 90 x 45.
    EXPECT_EQ(part<QLabel>("mediaCover")->pixmap().deviceIndependentSize(), QSizeF(90, 45));
}

// The owner wires the card to the backend: a press reaches the player and the
// rebuilt card shows the new state; a refusal goes to the run log.
TEST_F(MediaCardTest, PlayPauseFromTheCardReachesThePlayer) {
    target.pid = launch(Music, "音乐").pid();
    playInPlayer(Music, {"晴天", "周杰伦", "叶惠美", 269, {}, {}});
    media.startForBundleID(Music);
    settle();
    QStringList runLog;
    // The card shows the snapshot it was built from and does not follow the backend, so it has to
    // be built again once a command has settled.
    const auto rebuild = [&] {
        root = std::make_unique<QWidget>();
        root->resize(420, 230);
        LYBuildMediaCard(root.get(), media.snapshot(), target, [&](const QString &command, double value) {
            media.performCommand(command, value, [&](const std::optional<LYError> &error) {
                if (error)
                    runLog << error->description;
            });
        });
    };
    rebuild();
    part<QPushButton>("playPause")->click();
    // This press is refused because the first has not finished. Had it gone through as well, the
    // player would be playing again instead of paused.
    part<QPushButton>("playPause")->click(); // while the first is on its way
    settle();
    rebuild();
    EXPECT_EQ(players.playerState(Music), SimPlayerState::Paused);
    EXPECT_EQ(part<QPushButton>("playPause")->text(), "播放");
    EXPECT_EQ(runLog, QStringList{"上一项媒体操作仍在处理中。"});
}

TEST_F(MediaCardTest, PicturesOfThePlayingAndPausedCard) {
    QImage cover(320, 320, QImage::Format_RGB32);
    QPainter painter(&cover);
    QLinearGradient gradient(0, 0, 320, 320);
    gradient.setColorAt(0, QColor(250, 140, 60));
    gradient.setColorAt(1, QColor(120, 40, 160));
    painter.fillRect(cover.rect(), gradient);
    painter.end();
    for (const bool isPlaying : {true, false}) {
        MediaSnapshot snapshot = playing(269, 83, isPlaying);
        snapshot.insert(LYMediaArtworkKey, cover);
        QWidget &card = build(snapshot);
        card.setAutoFillBackground(true);
        const QString name = isPlaying ? "media-card-playing.png" : "media-card-paused.png";
        // Only the writing is asserted; nothing compares the pictures, which are there to be
        // looked at.
        EXPECT_TRUE(card.grab().save(LYGrabFolder(home()) + "/" + name));
    }
}

} // namespace
