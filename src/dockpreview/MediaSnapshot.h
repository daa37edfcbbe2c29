#pragma once

#include <QString>
#include <QVariantMap>

// What the hovered application plays, as the media backend publishes it and
// the media card shows it: a dictionary with the keys below. "artwork" holds a
// QImage; "capabilities" a QStringList of the commands below.
using MediaSnapshot = QVariantMap;

inline const QString LYMediaAvailableKey = QStringLiteral("available");
inline const QString LYMediaBundleIDKey = QStringLiteral("bundleID");
inline const QString LYMediaTitleKey = QStringLiteral("title");
inline const QString LYMediaArtistKey = QStringLiteral("artist");
inline const QString LYMediaAlbumKey = QStringLiteral("album");
inline const QString LYMediaDurationKey = QStringLiteral("duration");
inline const QString LYMediaElapsedKey = QStringLiteral("elapsed");
inline const QString LYMediaPlayingKey = QStringLiteral("playing");
inline const QString LYMediaCapabilitiesKey = QStringLiteral("capabilities");
inline const QString LYMediaBackendKey = QStringLiteral("backend"); // absent when not available
inline const QString LYMediaArtworkKey = QStringLiteral("artwork"); // optional
// Internal to a read: the address of Spotify's cover, never published.
inline const QString LYMediaArtworkURLKey = QStringLiteral("artworkURL");

inline const QString LYMediaBackendSystem = QStringLiteral("system");
inline const QString LYMediaBackendAutomation = QStringLiteral("automation");

// The commands media may accept.
inline const QString LYMediaPlayPause = QStringLiteral("playPause");
inline const QString LYMediaPrevious = QStringLiteral("previous");
inline const QString LYMediaNext = QStringLiteral("next");
inline const QString LYMediaSeek = QStringLiteral("seek");

// The two players read and steered through their scripting interface.
inline const QString LYMediaMusic = QStringLiteral("com.apple.Music");
inline const QString LYMediaSpotify = QStringLiteral("com.spotify.client");

// The snapshot of nothing playing for the application: exactly nine keys,
// "available" false and no capabilities.
MediaSnapshot LYMediaEmpty(const QString &bundleID = QString());

bool LYMediaIsPlayer(const QString &bundleID);
