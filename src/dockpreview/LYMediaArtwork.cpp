/*
 * Settles the cover of a media snapshot in steps of rising cost: the picture already in the
 * snapshot, then the cache, then the player itself. Music's cover arrives as script data and is
 * decoded here, while another player's comes from an address that must pass the host rule before
 * the download starts. The cache is read here but not filled, so storing a finished cover is left
 * to the caller.
 */
#include "dockpreview/LYMediaArtwork.h"

#include "dockpreview/LYMediaArtworkCache.h"
#include "dockpreview/LYMediaArtworkDownload.h"
#include "dockpreview/LYMediaAutomation.h"
#include "dockpreview/LYMediaPlayerScripts.h"
#include "dockpreview/LYMediaSystemRead.h"
#include "ui/LYDecodeImageBounded.h"

namespace {

// The exact type is tested, so a value that could merely be converted to an image is not taken. A
// null image counts as no picture, which lets the search go on to the next source.
std::optional<QImage> imageOf(const QVariant &value) {
    if (value.typeId() != QMetaType::QImage || value.value<QImage>().isNull())
        return std::nullopt;
    return value.value<QImage>();
}

std::optional<QImage> fetchFromPlayer(const MediaSnapshot &result, const QString &target,
                                      const LYMediaCurrent &current) {
    // This branch needs no gate check of its own, because LYMediaScript makes one before and after
    // the run.
    if (target == LYMediaMusic) {
        const auto data = LYMediaScript(LYMediaCoverScript(LYMediaString(result.value(LYMediaTitleKey)),
                                                           LYMediaString(result.value(LYMediaArtistKey))),
                                        nullptr, current);
        return data ? LYMediaDecodeArtwork(*data) : std::nullopt;
    }
    if (!LYMediaSessionAllowed() || !current())
        return std::nullopt;
    // Strict parsing turns a malformed address into an invalid URL instead of repairing it, and
    // the rule below then refuses it.
    const QUrl url(LYMediaString(result.value(LYMediaArtworkURLKey)), QUrl::StrictMode);
    if (!LYMediaArtworkURL(url))
        return std::nullopt;
    return LYMediaDownloadArtwork(url, current);
}

} // namespace

std::optional<QImage> LYMediaDecodeArtwork(const QVariant &data) {
    if (data.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return LYDecodeImageBounded(data.toByteArray(), {LYMediaArtworkMaximumBytes, LYMediaArtworkMaximumPixels,
                                                     LYMediaArtworkPixelSize});
}

QString LYMediaArtworkHost() {
    return QStringLiteral(LY_ARTWORK_HOST);
}

bool LYMediaArtworkURL(const QUrl &url, const QString &artworkHost) {
    if (!url.isValid() || url.scheme().toLower() != QStringLiteral("https"))
        return false;
    const QString host = url.host().toLower(), allowed = artworkHost.toLower();
    if (host.isEmpty() || allowed.isEmpty())
        return false;
    if (host == allowed)
        return true;
    // At least two dots means three labels. Without this test "b.c" would be cut to ".c" and admit
    // a whole top-level domain.
    if (allowed.count(QLatin1Char('.')) < 2)
        return false;
    // For "a.b.c" the suffix is ".b.c": "x.b.c" passes, while "xb.c" fails because the leading dot
    // must match, and so does the bare "b.c".
    return host.endsWith(QLatin1Char('.') + allowed.section(QLatin1Char('.'), 1));
}

QString LYMediaArtworkCacheKey(const QString &target, const MediaSnapshot &snapshot) {
    // One call with four arguments fills the places in a single pass, so a "%1" inside a title
    // stays as it is.
    return QStringLiteral("%1:%2:%3:%4")
        .arg(target, LYMediaString(snapshot.value(LYMediaTitleKey)),
             LYMediaString(snapshot.value(LYMediaArtistKey)), LYMediaString(snapshot.value(LYMediaAlbumKey)));
}

void LYMediaCompleteArtwork(MediaSnapshot &result, const QString &target, const LYMediaCurrent &current,
                            LYMediaArtworkCache &cache) {
    std::optional<QImage> picture = imageOf(result.value(LYMediaArtworkKey));
    if (!picture)
        picture = cache.object(LYMediaArtworkCacheKey(target, result));
    if (!picture && result.value(LYMediaBackendKey) == LYMediaBackendAutomation)
        picture = fetchFromPlayer(result, target, current);
    if (picture)
        result.insert(LYMediaArtworkKey, *picture);
    // This comes last because the fetch above still reads the address.
    result.remove(LYMediaArtworkURLKey);
}
