#pragma once

#include "dockpreview/LYMediaSession.h"
#include "dockpreview/MediaSnapshot.h"

#include <QImage>
#include <QUrl>
#include <optional>

class LYMediaArtworkCache;

// Cover data is refused above 2 MiB at every stage: announced, received,
// decoded.
inline constexpr qsizetype LYMediaArtworkMaximumBytes = 2097152;
// A cover is decoded to at most this many pixels on its longer side.
inline constexpr int LYMediaArtworkPixelSize = 320;
// Picture data declaring more pixels than this is refused before decoding: a
// few kilobytes of compressed data can declare gigabytes of pixels.
inline constexpr qint64 LYMediaArtworkMaximumPixels = 8192LL * 8192;

// A small image of the picture data (1 byte to 2 MiB), its longer side at most
// 320 pixels, one point per pixel; nothing for anything that is not such data,
// or whose declared size is unknown or above the pixel cap.
std::optional<QImage> LYMediaDecodeArtwork(const QVariant &data);

// The host Spotify's covers come from (a setting of the build).
QString LYMediaArtworkHost();

// Whether a cover may be downloaded from url: "https", and the artwork host
// itself or, when that host has three or more labels, a host inside its
// domain (the host without its first label). A two-label host allows only
// itself, so the rule can never open a whole top-level domain.
bool LYMediaArtworkURL(const QUrl &url, const QString &artworkHost = LYMediaArtworkHost());

// The cover's cache key: target, title, artist and album.
QString LYMediaArtworkCacheKey(const QString &target, const MediaSnapshot &snapshot);

// Completes the cover of an available read result on the read queue: its own
// artwork, else the cached one, else for the automation backend a fetch from
// the player (Music's cover script, Spotify's download). Always removes the
// internal "artworkURL".
void LYMediaCompleteArtwork(MediaSnapshot &result, const QString &target, const LYMediaCurrent &current,
                            LYMediaArtworkCache &cache);
