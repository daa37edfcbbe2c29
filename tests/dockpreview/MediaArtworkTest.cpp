/*
 * Tests how cover pictures are decoded, which addresses may be fetched, what the cache keeps and
 * how a download ends. The decoding, address and cache tests call their functions directly. The
 * download tests put the call on the read queue and drain it while a simulated network answers and
 * a manually driven clock moves, so a wait of seconds can be asserted exactly. Counting the
 * delivered bytes shows whether a refusal came before or after the body.
 */
#include "dockpreview/LYMediaArtwork.h"
#include "dockpreview/LYMediaArtworkCache.h"
#include "dockpreview/LYMediaArtworkDownload.h"
#include "dockpreview/MediaFixture.h"

#include <QtEndian>

namespace {

// A PNG of width x height black pixels, one bit each, stored in a few
// kilobytes: what a decompression bomb looks like.
QByteArray bitmapPNG(quint32 width, quint32 height) {
    // Lays out one PNG chunk: length, four-letter type, data, checksum. The checksum covers type
    // and data but not the length, which is why these two are joined in body first; the CRC starts
    // from all ones and is inverted when written.
    const auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray body = QByteArray(type, 4) + data;
        quint32 crc = 0xffffffffu;
        for (const char byte : body) {
            crc ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        QByteArray out(4, '\0');
        qToBigEndian(quint32(data.size()), out.data());
        QByteArray trailer(4, '\0');
        qToBigEndian(~crc, trailer.data());
        return out + body + trailer;
    };
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 1; // bit depth
    header[9] = 0; // greyscale
    // A row takes one filter byte plus its bits rounded up to whole bytes: 8200 pixels need 1 +
    // 1025 = 1026 bytes, so 8200 rows make 8,413,200 zero bytes, which compress to very little.
    const QByteArray rows(qsizetype(height) * (1 + (width + 7) / 8), '\0');
    const QByteArray compressed = qCompress(rows, 9).mid(4); // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) +
           chunk("IEND", {});
}

class MediaArtworkTest : public MediaFixture {};

// The longer side is brought down to 320 and the other follows in proportion, rounded down but not
// below 1: 300 x 900 gives 300 * 320 / 900 = 106, and 10000 x 2 gives 1. The banner is wider than
// the refused 8200 x 8200 picture but has 20,000 pixels against 67,240,000, so length of side
// alone does not decide.
TEST_F(MediaArtworkTest, DecodesSmallAndRefusesWhatIsNotAModestPicture) {
    const struct {
        const char *name;
        QVariant data;
        std::optional<QSize> size;
    } cases[] = {
        {"landscape reduced to 320", png(QSize(1000, 500)), QSize(320, 160)},
        {"portrait reduced to 320", png(QSize(300, 900)), QSize(106, 320)},
        {"small stays small", png(QSize(64, 48)), QSize(64, 48)},
        {"a banner within the cap", bitmapPNG(10000, 2), QSize(320, 1)},
        {"text", QByteArray("not an image"), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
        {"not data", QStringLiteral("iVBORw0KGgo="), std::nullopt},
        {"above 2 MiB", png(QSize(64, 48)) + QByteArray(2 * 1024 * 1024, '\0'), std::nullopt},
        {"declares 8200 x 8200 pixels in a few kilobytes", bitmapPNG(8200, 8200), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QImage> image = LYMediaDecodeArtwork(c.data);
        ASSERT_EQ(image.has_value(), c.size.has_value());
        if (image) {
            EXPECT_EQ(image->size(), *c.size);
            EXPECT_EQ(image->devicePixelRatio(), 1);
        }
    }
    // The refused picture is far below 2 MiB, so its refusal has to come from the declared
    // dimensions and not from the amount of data.
    EXPECT_LT(bitmapPNG(8200, 8200).size(), 20000);
}

TEST_F(MediaArtworkTest, AddressRule) {
    const struct {
        const char *url;
        QString host;
        bool allowed;
    } cases[] = {
        {"https://i.scdn.co/image/1", "i.scdn.co", true},
        {"HTTPS://I.SCDN.CO/image/1", "i.scdn.co", true},
        {"https://mosaic.scdn.co/640/1", "i.scdn.co", true},
        {"http://i.scdn.co/image/1", "i.scdn.co", false},
        {"ftp://i.scdn.co/image/1", "i.scdn.co", false},
        {"https://localhost/image/1", "i.scdn.co", false},
        {"https://evil-scdn.co/image/1", "i.scdn.co", false},
        {"https://scdn.co.evil.example/image/1", "i.scdn.co", false},
        {"https://i.scdn.co@evil.example/image/1", "i.scdn.co", false},
        // A two-label artwork host allows itself only, never its whole top-level domain.
        {"https://example.com/cover.png", "example.com", true},
        {"https://cdn.example.com/cover.png", "example.com", false},
        {"https://anything.com/cover.png", "example.com", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LYMediaArtworkURL(QUrl(c.url), c.host), c.allowed)
            << c.url << " with " << c.host.toStdString();
    EXPECT_EQ(LYMediaArtworkHost(), "i.scdn.co");
}

TEST_F(MediaArtworkTest, CacheKeepsTheEightMostRecentlyUsed) {
    LYMediaArtworkCache cache;
    const QImage image(4, 4, QImage::Format_RGB32);
    for (int i = 0; i < 8; ++i)
        cache.insert(QString::number(i), image);
    ASSERT_TRUE(cache.object("0")); // used again: the oldest is now "1"
    cache.insert("8", image);
    EXPECT_EQ(cache.count(), 8);
    EXPECT_TRUE(cache.object("0"));
    EXPECT_FALSE(cache.object("1"));
    // The title %2 has to come through unchanged. Were the key filled in by successive arg()
    // calls, it would be taken for a place marker and replaced by a later value.
    EXPECT_EQ(LYMediaArtworkCacheKey(
                  "a", {{LYMediaTitleKey, "%2"}, {LYMediaArtistKey, "b"}, {LYMediaAlbumKey, "c"}}),
              "a:%2:b:c");
}

// Downloads run on the read queue, with the network's callbacks as global work.
class MediaDownloadTest : public MediaFixture {
  protected:
    // Queues the download and drains the read queue before returning, because the lambda writes to
    // locals by reference. The callback keeps answering true, so a refusal seen in these tests
    // comes from the transfer or the session and not from the callback.
    std::optional<QImage> download(const QString &url) {
        std::optional<QImage> picture;
        LYSerialQueue queue(ReadQueue);
        queue.async([&] { picture = LYMediaDownloadArtwork(QUrl(url), [] { return true; }); });
        dispatch().drain(ReadQueue);
        return picture;
    }

    double elapsed() const { return LYUptime() - LYManualDispatch::kStartUptime; }

    const QString cover = "https://i.scdn.co/image/cover";
};

TEST_F(MediaDownloadTest, OnlyA200FromTheArtworkDomainWithinTwoMebibytesGivesAPicture) {
    const QByteArray picture = png(QSize(100, 100));
    const QByteArray large = png(QSize(64, 64)) + QByteArray(2 * 1024 * 1024, 'x');
    const struct {
        const char *name;
        SimHttpResponse response;
        bool pictured;
        int bytesDelivered;
    } cases[] = {
        {"200", {.body = picture}, true, int(picture.size())},
        {"404", {.status = 404, .body = picture}, false, 0},
        {"announces 3 MiB: cancelled at once",
         {.body = picture, .announcedLength = 3 * 1024 * 1024},
         false,
         0},
        {"announces nothing and sends too much",
         {.body = large, .announcedLength = -1},
         false,
         int(large.size())},
        {"not a picture", {.body = "<html>"}, false, 6},
        {"redirect inside the domain",
         {.redirectTo = "https://mosaic.scdn.co/cover"},
         true,
         int(picture.size())},
        {"redirect to plain HTTP", {.redirectTo = "http://mosaic.scdn.co/cover"}, false, 0},
        {"redirect outside the domain", {.redirectTo = "https://tracker.example/cover"}, false, 0},
    };
    // The targets of the refused redirects would deliver a good picture too, so zero bytes in
    // those cases shows that the redirect itself was not followed.
    network.serve("https://mosaic.scdn.co/cover", {.body = picture});
    network.serve("http://mosaic.scdn.co/cover", {.body = picture});
    network.serve("https://tracker.example/cover", {.body = picture});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = network.bytesDelivered();
        network.serve(cover, c.response);
        EXPECT_EQ(download(cover).has_value(), c.pictured);
        EXPECT_EQ(network.bytesDelivered() - before, c.bytesDelivered);
    }
    EXPECT_EQ(elapsed(), 0); // every answer came at once
}

TEST_F(MediaDownloadTest, AStalledTransferIsAbandonedAfterTheWaitAndCancelled) {
    network.serve(cover, {.body = png(QSize(10, 10)), .stalls = true});
    EXPECT_EQ(download(cover), std::nullopt);
    EXPECT_NEAR(elapsed(), 2.3, 1e-9);
    EXPECT_EQ(network.cancelled(), 1);

    // An answer after the wait is ignored.
    network.serve(cover, {.body = png(QSize(10, 10)), .delay = 3});
    EXPECT_EQ(download(cover), std::nullopt);
    // The second request starts at 2.3 s and would be answered at 5.3 s, after its own wait has
    // ended at 4.6 s. Advancing to 9.6 s passes that moment, and still no byte is taken.
    dispatch().advance(5);
    EXPECT_EQ(network.bytesDelivered(), 0);
}

TEST_F(MediaDownloadTest, ALockWhileTheRequestIsUnderWayCancelsIt) {
    network.serve(cover, {.body = png(QSize(100, 100)), .delay = 0.5});
    LYGlobalAfter(0.2, [&] { session.lockScreen(); });
    EXPECT_EQ(download(cover), std::nullopt);
    EXPECT_EQ(network.cancelled(), 1);
    EXPECT_EQ(network.bytesDelivered(), 0);
    EXPECT_NEAR(elapsed(), 0.5, 1e-9); // cancelled at the response, not at the end of the wait
}

} // namespace
