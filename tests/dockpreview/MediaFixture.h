#pragma once

#include "dockpreview/LYDockMedia.h"
#include "platform/sim/SimAutomation.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimMediaRemote.h"
#include "platform/sim/SimSession.h"
#include "support/LYTestFixture.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QStringList>

// The simulated desktop's media side and a media backend on it, with a spy on
// every snapshot the backend publishes.
class MediaFixture : public LYTestFixture {
  protected:
    static inline const QString ReadQueue = QStringLiteral("local.lanye.dock-media.read");
    static inline const QString Browser = QStringLiteral("com.example.browser");
    static inline const QString Music = QStringLiteral("com.apple.Music");
    static inline const QString Spotify = QStringLiteral("com.spotify.client");

    MediaFixture() {
        media.onChange = [this] { published << media.snapshot(); };
    }

    // Runs the read queue and main until neither has work left; the clocks
    // move only by the queue's waits.
    void settle() {
        while (dispatch().drain(ReadQueue) + dispatch().runUntilIdle() > 0) {
        }
    }

    // One tick of the refresh timer, and what it starts.
    void tick() {
        dispatch().advance(1);
        settle();
    }

    SimApplication &launch(const QString &bundleID, const QString &name, const QColor &iconColor = {}) {
        return desktop().launchApplication({.bundleID = bundleID, .name = name, .color = iconColor});
    }

    // The application plays this through the system's now-playing session.
    void playThroughSystem(const SimApplication &app, const QVariantMap &info, bool playing = true) {
        remote.setNowPlaying({info, app.pid(), playing, SimNowPlayingClient(app.bundleID())});
    }

    // A player that may be scripted, playing its first track.
    void playInPlayer(const QString &player, const SimPlayerTrack &track) {
        players.setPermission(player, LYAutomationPermitted);
        players.setPlaylist(player, {track});
        players.setPlayerState(player, SimPlayerState::Playing);
    }

    static QByteArray png(QSize size, QColor color = QColor(30, 120, 200)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    QStringList publishedTitles() const {
        QStringList titles;
        for (const MediaSnapshot &snapshot : published)
            titles << snapshot.value(LYMediaTitleKey).toString();
        return titles;
    }

    SimMediaRemote &remote = desktop().mediaRemote();
    SimAutomation &players = desktop().automation();
    SimHttpClient &network = desktop().http();
    SimSession &session = desktop().session();
    LYDockMedia media;
    QList<MediaSnapshot> published;
};
