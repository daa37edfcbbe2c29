/*
 * Builds the media card's widgets from one snapshot and places them by fixed coordinates measured
 * from the bottom left. Controls hold copies of the command callback and report through it,
 * changing nothing in the snapshot. The lower part shows either the slider with its times or a
 * note that the duration is missing, depending on one duration check that the slider's arithmetic
 * relies on.
 */
#include "dockpreview/LYMediaCard.h"

#include "base/QYIsolatedName.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/QYAction.h"
#include "ui/QYLabel.h"
#include "ui/QYPin.h"
#include "ui/QYText.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <cmath>

namespace {

constexpr double LYMediaLongestDuration = 31622400; // 366 days
// The slider moves in this many steps from start to end.
constexpr int LYMediaSliderSteps = 1000000;

// Places view in root at (x, y, width, height) with the origin at root's
// bottom left, as the card's layout is given.
void place(QWidget *view, QWidget *root, double x, double y, double width, double height) {
    QYPin(view, root, {.left = x, .bottom = y, .width = width, .height = height});
}

// Zero must fail here because addProgress divides by the duration. NaN and infinity fail too.
bool usableDuration(double duration) {
    return std::isfinite(duration) && duration > 0 && duration <= LYMediaLongestDuration;
}

QLabel *cover(const MediaSnapshot &snapshot, const LYMediaCardTarget &target) {
    const QVariant artwork = snapshot.value(LYMediaArtworkKey);
    QImage image = artwork.value<QImage>();
    // A missing or null cover falls back to the running process's icon. When that process is not
    // found either, the image stays null and the label is shown empty.
    if (artwork.typeId() != QMetaType::QImage || image.isNull()) {
        const auto app = LYPlatform().workspace().runningApplication(target.pid);
        image = app ? app->icon : QImage();
    }
    QPixmap picture = QPixmap::fromImage(image);
    auto *view = new QLabel;
    view->setObjectName(QStringLiteral("mediaCover"));
    view->setAlignment(Qt::AlignCenter);
    if (!picture.isNull()) {
        const double ratio = view->devicePixelRatioF();
        // The picture is scaled in device pixels and then marked with the ratio, which keeps it
        // sharp. At ratio 2 it fits 180 by 180 pixels and is shown within 90 by 90 points.
        picture = picture.scaled(QSize(90, 90) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
        view->setPixmap(picture);
    }
    return view;
}

void addButtons(QWidget *root, const MediaSnapshot &snapshot, const LYMediaCardCommand &onCommand) {
    const bool playing = snapshot.value(LYMediaPlayingKey).toBool();
    const QStringList capabilities = snapshot.value(LYMediaCapabilitiesKey).toStringList();
    // The identifier is at once the command sent, the capability looked up and the object's name,
    // so changing one changes all three. Buttons are 86 wide, so starts at 74, 169 and 264 leave
    // gaps of 9.
    const struct {
        double x;
        QString title, symbol, identifier;
    } buttons[] = {
        {74, QStringLiteral("上一首"), QStringLiteral("backward.end.fill"), LYMediaPrevious},
        {169, playing ? QStringLiteral("暂停") : QStringLiteral("播放"),
         playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), LYMediaPlayPause},
        {264, QStringLiteral("下一首"), QStringLiteral("forward.end.fill"), LYMediaNext},
    };
    for (const auto &spec : buttons) {
        QPushButton *button = QYAction(spec.title, spec.symbol);
        button->setObjectName(spec.identifier);
        // A command the player does not offer keeps its button, disabled, so the layout stays the
        // same.
        button->setEnabled(capabilities.contains(spec.identifier));
        // The callback and identifier are captured by value because the parameter and the array
        // are gone when a click comes. With root as context, the connection ends when root is
        // destroyed.
        QObject::connect(button, &QPushButton::clicked, root,
                         [onCommand, identifier = spec.identifier] { onCommand(identifier, 0); });
        place(button, root, spec.x, 68, 86, 30);
    }
}

void addProgress(QWidget *root, const MediaSnapshot &snapshot, double duration,
                 const LYMediaCardCommand &onCommand) {
    const double elapsed = snapshot.value(LYMediaElapsedKey).toDouble();
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("mediaProgress"));
    slider->setAccessibleName(QStringLiteral("播放进度"));
    slider->setRange(0, LYMediaSliderSteps);
    // The limits keep a position beyond the track at the slider's end, and one that is not finite
    // puts it at the start. For 60 of 240 seconds the fraction is 0.25 and the slider stands at
    // step 250000.
    const double fraction = std::isfinite(elapsed) ? std::clamp(elapsed / duration, 0.0, 1.0) : 0;
    // The value is set before valueChanged is connected; the other way round, building the card
    // would itself send a seek.
    slider->setValue(int(std::lround(fraction * LYMediaSliderSteps)));
    // Reports once, when the knob is let go, not while it moves.
    slider->setTracking(false);
    slider->setEnabled(snapshot.value(LYMediaCapabilitiesKey).toStringList().contains(LYMediaSeek));
    // Converts the step back to seconds: step 250000 of a 240-second track asks for 60.
    QObject::connect(slider, &QSlider::valueChanged, root, [onCommand, duration](int step) {
        onCommand(LYMediaSeek, duration * step / LYMediaSliderSteps);
    });
    // With 22 points free on both sides, a root 260 wide gives a slider of 216. The floor of 180
    // matters only below a width of 224.
    place(slider, root, 22, 34, std::max(root->width() - 44, 180), 22);

    // The elapsed time beneath the slider's start, the remaining time beneath
    // its end: blanks between the two would put the end where the font's
    // blanks happen to end.
    const struct {
        // Both labels get the same rectangle and are kept apart by their alignment alone. The
        // remaining time stops at zero when the position lies past the end.
        QString name, text;
        Qt::Alignment alignment;
    } times[] = {
        {QStringLiteral("mediaElapsed"), LYMediaTimeText(elapsed), Qt::AlignLeft},
        {QStringLiteral("mediaRemaining"), QChar(0x2212) + LYMediaTimeText(std::max(duration - elapsed, 0.0)),
         Qt::AlignRight},
    };
    for (const auto &time : times) {
        QYLabel *label = QYText(time.text, QYColorRole::SecondaryLabel, 10, QFont::Normal);
        label->setObjectName(time.name);
        label->setAlignment(time.alignment | Qt::AlignVCenter);
        place(label, root, 24, 8, root->width() - 48, 20);
    }
}

} // namespace

QString LYMediaTimeText(double seconds) {
    // This test must precede the conversion below, since converting a double that is out of range
    // for a long is undefined.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > LYMediaLongestDuration)
        return QStringLiteral("—");
    // Fractions are cut off, not rounded, so 59.9 reads "0:59".
    const long n = long(seconds);
    const auto two = [](long value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    // 3599 gives "59:59", and 3600 is the first value with hours. 3725 gives "1:02:05".
    if (n <= 3599)
        return QString::number(n / 60) + QLatin1Char(':') + two(n % 60);
    return QString::number(n / 3600) + QLatin1Char(':') + two(n / 60 % 60) + QLatin1Char(':') + two(n % 60);
}

// Nothing is removed from root here, so clearing an earlier card is the caller's part.
void LYBuildMediaCard(QWidget *root, const MediaSnapshot &snapshot, const LYMediaCardTarget &target,
                      const LYMediaCardCommand &onCommand) {
    place(cover(snapshot, target), root, 20, 110, 90, 90);

    // The track's title and artist, or the player's name, are the player's own.
    const QString mediaTitle = snapshot.value(LYMediaTitleKey).toString();
    const QString title = mediaTitle.isEmpty() ? target.applicationName : mediaTitle;
    QYLabel *titleLabel = QYText(QYIsolatedName(title), std::nullopt, 15, QFont::DemiBold);
    titleLabel->setObjectName(QStringLiteral("mediaTitle"));
    place(titleLabel, root, 126, 166, 270, 26);

    QYLabel *artist = QYText(QYIsolatedName(snapshot.value(LYMediaArtistKey).toString()),
                             QYColorRole::SecondaryLabel, 12, QFont::Normal);
    artist->setObjectName(QStringLiteral("mediaArtist"));
    place(artist, root, 126, 137, 270, 22);

    addButtons(root, snapshot, onCommand);

    // A missing duration reads as 0 and so leads to the note below instead of the slider.
    const double duration = snapshot.value(LYMediaDurationKey).toDouble();
    if (usableDuration(duration)) {
        addProgress(root, snapshot, duration, onCommand);
        return;
    }
    QYLabel *missing =
        QYText(QStringLiteral("播放器未提供有效时长"), QYColorRole::SecondaryLabel, 11, QFont::Normal);
    missing->setObjectName(QStringLiteral("mediaNoDuration"));
    place(missing, root, 24, 20, root->width() - 48, 22);
}
