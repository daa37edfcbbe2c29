/*
 * Builds the snapshot that stands for no media and tells the scriptable players apart from other
 * applications.
 */
#include "dockpreview/MediaSnapshot.h"

#include <QStringList>

MediaSnapshot LYMediaEmpty(const QString &bundleID) {
    // The values have the same types as in a filled snapshot, so that a reader can convert them
    // alike.
    return {{LYMediaAvailableKey, false},
            {LYMediaBundleIDKey, bundleID.isNull() ? QStringLiteral("") : bundleID},
            {LYMediaTitleKey, QStringLiteral("")},
            {LYMediaArtistKey, QStringLiteral("")},
            {LYMediaAlbumKey, QStringLiteral("")},
            {LYMediaDurationKey, 0.0},
            {LYMediaElapsedKey, 0.0},
            {LYMediaPlayingKey, false},
            {LYMediaCapabilitiesKey, QStringList()}};
}

bool LYMediaIsPlayer(const QString &bundleID) {
    return bundleID == LYMediaMusic || bundleID == LYMediaSpotify;
}
