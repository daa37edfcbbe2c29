// The media card built and painted once, as the Dock preview redraws it from
// every snapshot the backend publishes (about once a second while it shows).
//   BM_MediaCardTitle/n: a track whose title has n characters: of a title of
//   a megabyte only what could show is laid out, so it costs what a short
//   one does.
#include "LYBenchmark.h"
#include "base/LYManualDispatch.h"
#include "dockpreview/LYMediaCard.h"
#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"

#include <QImage>
#include <QWidget>

namespace {

void BM_MediaCardTitle(benchmark::State &state) {
    LYManualDispatch dispatch;
    SimDesktop desktop;
    LYInstallPlatform(desktop.services());
    const MediaSnapshot snapshot{
        {LYMediaAvailableKey, true},
        {LYMediaTitleKey, QString(state.range(0), QChar(0x5C9A))},
        {LYMediaArtistKey, QStringLiteral("云朵邮局")},
        {LYMediaPlayingKey, true},
        {LYMediaCapabilitiesKey, QStringList{"playPause", "previous", "next", "seek"}},
        {LYMediaDurationKey, 231.0},
        {LYMediaElapsedKey, 62.0}};
    QImage canvas(420, 230, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        LYMeasured([&] {
            QWidget root;
            root.resize(420, 230);
            LYBuildMediaCard(&root, snapshot, {0, QStringLiteral("音乐")}, [](const QString &, double) {});
            root.render(&canvas);
        });
    LYInstallPlatform({});
}

[[maybe_unused]] benchmark::internal::Benchmark *const registered[] = {
    LYBenchmark("BM_MediaCardTitle", BM_MediaCardTitle)->Arg(16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond),
};

} // namespace
