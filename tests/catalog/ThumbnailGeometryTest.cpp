/*
 * Checks the arithmetic behind window thumbnails: fitting a size into a box, choosing capture
 * pixels, building the cache key, picking the window to capture and shrinking the finished
 * picture. The tables name their cases, and SCOPED_TRACE puts that name into a failure. The
 * scaling tests draw their input with picture(), whose flat halves give colours that can be
 * compared exactly, while greyProfile() supplies a colour space that is valid but not RGB.
 */
#include "catalog/LYPreviewScaling.h"
#include "catalog/LYThumbnailGeometry.h"
#include "catalog/LYThumbnailPipeline.h"

#include <QColorSpace>
#include <QPainter>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>

namespace {

// NaN compares false with every number, so a plain test for values at or below zero lets it
// through.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The window keeps its proportions and takes the smaller of the two ratios: 1200 × 900 in 640 ×
// 360 gives min(0.533, 0.4) = 0.4, hence 480 × 360. Each unusable box side falls back on its own,
// to 320 or 200, but an oversized box shrinks as a whole, so 4096 × 1536 is halved.
TEST(ThumbnailGeometryTest, FittedSizeTable) {
    struct Case {
        const char *name;
        double width, height;
        QRectF frame;
        QSizeF fitted;
    };
    // An empty frame returns the adjusted box itself, so the rows with QRectF() show the box rules
    // alone. In the last row 640 / 20000 × 2 = 0.064 is raised to 1.
    const Case cases[] = {
        {"landscape window in a wide box", 640, 360, QRectF(0, 0, 1200, 900), QSizeF(480, 360)},
        {"portrait window stays portrait", 640, 360, QRectF(0, 0, 800, 1600), QSizeF(180, 360)},
        {"small window is enlarged up to the box", 640, 360, QRectF(0, 0, 100, 50), QSizeF(640, 320)},
        {"tiny box grows to 32 × 32", 10, 10, QRectF(0, 0, 100, 50), QSizeF(32, 16)},
        {"box 0 × 0 falls back", 0, 0, QRectF(), QSizeF(320, 200)},
        {"negative width alone falls back", -5, 100, QRectF(), QSizeF(320, 100)},
        {"NaN height alone falls back", 400, NaN, QRectF(), QSizeF(400, 200)},
        {"infinite box falls back", Inf, Inf, QRectF(), QSizeF(320, 200)},
        {"huge box shrinks into 2048 × 1536", 4096, 1536, QRectF(), QSizeF(2048, 768)},
        {"halves round away from zero", 640.5, 100.5, QRectF(), QSizeF(641, 101)},
        {"window 1 point wide gives the box", 640, 360, QRectF(0, 0, 1, 500), QSizeF(640, 360)},
        {"non-finite position gives the box", 640, 360, QRectF(NaN, 0, 800, 600), QSizeF(640, 360)},
        {"negative position is fine", 640, 360, QRectF(-900, -20, 1200, 900), QSizeF(480, 360)},
        {"extreme strip keeps at least 1", 640, 360, QRectF(0, 0, 20000, 2), QSizeF(640, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LYThumbnailSizeForFrame(c.width, c.height, c.frame), c.fitted);
    }
}

// Points times scale, reduced by one common factor when above the limit. 2560 × 1440 at 2 is 5120
// × 2880, and 4096 / 5120 = 0.8 gives 4096 × 2304; 1000 × 3000 at 2 gets 3072 / 6000 = 0.512.
TEST(ThumbnailGeometryTest, NativeCapturePixelsTable) {
    struct Case {
        const char *name;
        double width, height, scale;
        QSize pixels;
    };
    const Case cases[] = {
        {"Retina window at its real pixels", 800, 600, 2, QSize(1600, 1200)},
        {"non-finite scale counts as 2", 800, 600, NaN, QSize(1600, 1200)},
        {"scale 5 counts as 3", 100, 100, 5, QSize(300, 300)},
        {"scale 0.5 counts as 1", 100, 100, 0.5, QSize(100, 100)},
        {"never above 4096 × 3072", 2560, 1440, 2, QSize(4096, 2304)},
        {"tall window bounded by the height", 1000, 3000, 2, QSize(1024, 3072)},
        {"empty window is 1 × 1", 0, 0, 2, QSize(1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LYNativeCapturePixels(c.width, c.height, c.scale), c.pixels);
    }
}

// The key decides when a cached picture may be reused, so it holds what identifies the window and
// what shapes the picture. The position and the record's own key stay out, which lets a moved
// window keep its picture.
TEST(ThumbnailGeometryTest, CacheKeyHitsForTheSameWindowAndMissesForAnother) {
    LYWindowItem base;
    base.pid = 501;
    base.windowID = 77;
    base.launchTime = 1700000000.25;
    base.title = "Inbox";
    base.frame = QRectF(100, 100, 800, 600);
    const QSizeF fitted(320, 240);
    const QString key = LYThumbnailKey(base, fitted);
    EXPECT_EQ(key, "501:77:1700000000.250000:Inbox:{800, 600}:{320, 240}");

    struct Case {
        const char *name;
        std::function<void(LYWindowItem &)> change;
        bool hit;
    };
    const std::vector<Case> cases{
        {"moved elsewhere", [](LYWindowItem &i) { i.frame.moveTo(-500, 20); }, true},
        {"a new selection identity", [](LYWindowItem &i) { i.key = "another key"; }, true},
        {"title changed", [](LYWindowItem &i) { i.title = "Inbox (2)"; }, false},
        {"resized", [](LYWindowItem &i) { i.frame.setWidth(801); }, false},
        {"another process, same number", [](LYWindowItem &i) { i.pid = 502; }, false},
        {"another window of the application", [](LYWindowItem &i) { i.windowID = 78; }, false},
        {"relaunched", [](LYWindowItem &i) { i.launchTime += 5; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LYWindowItem changed = base;
        c.change(changed);
        EXPECT_EQ(LYThumbnailKey(changed, fitted) == key, c.hit);
    }
    EXPECT_EQ(LYThumbnailKey(*base.presentationCopy(), fitted), key);
    EXPECT_NE(LYThumbnailKey(base, QSizeF(320, 241)), key);
}

// A differing title is accepted when the directory gives none or when axWindowID already names
// this window. A known number does not excuse an unusable frame.
TEST(ThumbnailGeometryTest, CaptureWindowIsTheRecordsOwnWithinThreePoints) {
    LYWindowItem item;
    item.pid = 501;
    item.windowID = 77;
    item.title = "Inbox";
    item.frame = QRectF(100, 100, 800, 600);
    const LYShareableWindow exact{77, 501, QRectF(100, 100, 800, 600), "Inbox"};
    struct Case {
        const char *name;
        LYShareableWindow window;
        quint32 axWindowID;
        bool chosen;
    };
    // In the second row x, y, width and height are each off by exactly 3, so the limit is
    // inclusive.
    const Case cases[] = {
        {"the same window", exact, 0, true},
        {"moved by 3 points", {77, 501, QRectF(103, 97, 803, 597), "Inbox"}, 0, true},
        {"moved by more than 3 points", {77, 501, QRectF(103.5, 100, 800, 600), "Inbox"}, 0, false},
        {"another number", {78, 501, QRectF(100, 100, 800, 600), "Inbox"}, 0, false},
        {"another process", {77, 502, QRectF(100, 100, 800, 600), "Inbox"}, 0, false},
        {"other title", {77, 501, QRectF(100, 100, 800, 600), "Drafts"}, 0, false},
        {"other title, exact number known", {77, 501, QRectF(100, 100, 800, 600), "Drafts"}, 77, true},
        {"untitled in the directory", {77, 501, QRectF(100, 100, 800, 600), ""}, 0, true},
        {"unusable frame", {77, 501, QRectF(100, 100, 1, 600), "Inbox"}, 77, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        item.axWindowID = c.axWindowID;
        EXPECT_EQ(LYCaptureWindow(item, {c.window}).has_value(), c.chosen);
    }
    // The first matching window of the directory wins.
    item.axWindowID = 0;
    // Off by one point, so a search for the closest frame would pick exact and fail the check
    // below.
    const LYShareableWindow second{77, 501, QRectF(101, 100, 800, 600), "Inbox"};
    EXPECT_EQ(LYCaptureWindow(item, {second, exact})->frame, second.frame);
}

QImage picture(QSize size, const QColorSpace &space = QColorSpace::SRgb) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 140, 90));
    // The temporary painter ends with this statement, so painting is over before the image is
    // tagged and returned.
    QPainter(&image).fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::white);
    // This tags the image without converting its pixels, so the stored colour numbers are the same
    // in each space.
    image.setColorSpace(space);
    return image;
}

using Scaler = QImage (*)(const QImage &, double, double);

// The smallest ICC profile of a grey display: a D50 white point and a gamma of 2.2.
QByteArray greyProfile() {
    // Sizes and offsets are written by hand and must change together: a 128-byte header, a 4-byte
    // tag count and two 12-byte entries end at 156, the 20-byte white point at 176 and the 14-byte
    // curve at 190.
    QByteArray profile;
    const auto word = [&](quint32 value) {
        char bytes[4];
        qToBigEndian(value, bytes);
        // The explicit length keeps zero bytes, which would otherwise end the string.
        profile.append(bytes, 4);
    };
    const auto white = [&] {
        word(0xF6D6);
        word(0x10000);
        word(0xD32D);
    };
    word(190); // size
    word(0);
    word(0x04300000); // version 4.3
    profile.append("mntrGRAYXYZ ");
    profile.append(12, '\0'); // date
    profile.append("acsp");
    profile.append(28, '\0');
    white(); // illuminant
    profile.append(48, '\0');
    word(2); // tags
    profile.append("wtpt");
    word(156);
    word(20);
    profile.append("kTRC");
    word(176);
    word(14);
    profile.append("XYZ ");
    word(0);
    white();
    profile.append("curv");
    word(0);
    word(1);
    // The gamma has 8 fraction bits: 0x0233 is 563, and 563 / 256 is about 2.2.
    profile.append("\x02\x33", 2);
    return profile;
}

// Both functions must agree on every case. Unlike LYThumbnailSizeForFrame they do not enlarge, nor
// is a box side of 10 raised to 32: 400 × 200 gets the factor 10 / 400 and becomes 10 × 5.
TEST(PreviewScalingTest, BothScalersShrinkOnlyKeepProportionsAndColourSpace) {
    const std::pair<const char *, Scaler> scalers[] = {{"resampled", &LYResampledPreviewImage},
                                                       {"sharp", &LYSharpPreviewImage}};
    struct Case {
        const char *name;
        QSize source;
        QSizeF box;
        QSize result;
        QColorSpace space;
    };
    const Case cases[] = {
        {"shrinks into the box", QSize(800, 600), QSizeF(400, 400), QSize(400, 300), QColorSpace::SRgb},
        {"never enlarges", QSize(100, 50), QSizeF(640, 360), QSize(100, 50), QColorSpace::SRgb},
        {"exact size is the source", QSize(320, 200), QSizeF(320, 200), QSize(320, 200), QColorSpace::SRgb},
        {"narrow target keeps proportions", QSize(400, 200), QSizeF(10, 100), QSize(10, 5),
         QColorSpace::SRgb},
        {"Display P3 stays P3", QSize(640, 480), QSizeF(320, 320), QSize(320, 240), QColorSpace::DisplayP3},
    };
    for (const auto &[scalerName, scale] : scalers) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(scalerName) + ": " + c.name);
            const QImage source = picture(c.source, c.space);
            const QImage result = scale(source, c.box.width(), c.box.height());
            ASSERT_FALSE(result.isNull());
            EXPECT_EQ(result.size(), c.result);
            EXPECT_EQ(result.colorSpace(), QColorSpace(c.space));
            EXPECT_EQ(result.devicePixelRatio(), 1);
            if (c.result == c.source) {
                EXPECT_EQ(result.cacheKey(), source.cacheKey()); // the source itself, not a copy
            }
            // The colour far from the edge is the source's.
            EXPECT_EQ(result.pixelColor(c.result.width() * 7 / 8, c.result.height() / 2).rgb(),
                      QColor(30, 140, 90).rgb());
        }
        EXPECT_TRUE(scale(QImage(), 100, 100).isNull());
    }
    // A source without an RGB colour space (untagged, grey) gives sRGB.
    const QColorSpace grey = QColorSpace::fromIccProfile(greyProfile());
    // An unreadable profile would give an invalid space, and the grey case would then merely
    // repeat the untagged one.
    ASSERT_TRUE(grey.isValid());
    for (const QColorSpace &space : {QColorSpace(), grey}) {
        // picture() tags its image sRGB, so that tag has to be replaced for both cases.
        QImage source = picture(QSize(200, 100));
        source.setColorSpace(space);
        for (const auto &[scalerName, scale] : scalers)
            EXPECT_EQ(scale(source, 50, 50).colorSpace(), QColorSpace(QColorSpace::SRgb)) << scalerName;
    }
}

TEST(PreviewScalingTest, SharpScalerRefusesUnusableSizesAndStaysAValidPremultipliedPicture) {
    const QImage source = picture(QSize(400, 200));
    for (const auto &[width, height] :
         {std::pair(0.0, 100.0), std::pair(-1.0, 100.0), std::pair(100.0, NaN), std::pair(Inf, 100.0)})
        EXPECT_TRUE(LYSharpPreviewImage(source, width, height).isNull()) << width << " × " << height;
    // A box above 2048 × 1536 is first fitted into it: 4096 × 100 becomes 2048 × 50.
    EXPECT_EQ(LYSharpPreviewImage(picture(QSize(2000, 100)), 4096, 100).size(), QSize(1000, 50));

    // Lanczos overshoots at hard edges; next to transparency that must never
    // give a colour brighter than its own alpha.
    QImage edge(QSize(640, 64), QImage::Format_ARGB32_Premultiplied);
    edge.fill(Qt::transparent);
    QPainter(&edge).fillRect(QRect(320, 0, 320, 64), Qt::white);
    // Shrinks by 8, so the edge at source column 320 falls on column 40.
    const QImage scaled = LYSharpPreviewImage(edge, 80, 8);
    ASSERT_EQ(scaled.size(), QSize(80, 8));
    for (int x = 0; x < scaled.width(); ++x) {
        // Reads the stored premultiplied words, in which no colour may exceed its alpha; the cast
        // relies on a 32-bit result.
        const QRgb pixel = reinterpret_cast<const QRgb *>(scaled.constScanLine(4))[x];
        EXPECT_LE(std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}), qAlpha(pixel)) << "column " << x;
    }
    // Columns 10 and 70 are 30 columns from the edge, where the flat areas must come through
    // exactly.
    EXPECT_EQ(qAlpha(scaled.pixel(10, 4)), 0);
    EXPECT_EQ(scaled.pixel(70, 4), QColor(Qt::white).rgba());
}

} // namespace
