/*
 * Checks that the bounded decoder turns down bad or oversized input and scales the rest to fit.
 * The pictures are made in memory: a filled image is encoded as PNG, and for the oversized cases
 * its header is then rewritten to claim other dimensions. Both tests share one set of bounds, and
 * the last check swaps in a size limit of 0.
 */
#include "ui/LYDecodeImageBounded.h"

#include <QBuffer>
#include <QColorSpace>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray png(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// setColorSpace only tags the image; the pixel values stay as filled.
QImage filled(QSize size, const QColorSpace &space = QColorSpace::SRgb) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    image.setColorSpace(space);
    return image;
}

// The CRC-32 that PNG chunks carry.
quint32 crc32(const char *data, int size) {
    quint32 crc = 0xffffffffu;
    for (int i = 0; i < size; ++i) {
        // The cast keeps a byte of 0x80 or more from being sign-extended into the upper 24 bits.
        crc ^= quint8(data[i]);
        // The subtraction makes a mask of all ones when the lowest bit is set and zero otherwise,
        // so the polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real, small PNG whose header claims width × height: the header's CRC is
// made right, so only the declared size gives it away.
QByteArray declaring(quint32 width, quint32 height) {
    QByteArray bytes = png(filled(QSize(4, 4)));
    // Offsets count from the chunk's type: 4 bytes of type, width at 4, height at 8, and the
    // checksum at 17, after 13 bytes of data. The checksum covers type and data but not the length
    // before them, hence 17 bytes.
    const int ihdr = bytes.indexOf("IHDR");
    qToBigEndian(width, bytes.data() + ihdr + 4);
    qToBigEndian(height, bytes.data() + ihdr + 8);
    const quint32 crc = crc32(bytes.constData() + ihdr, 17);
    qToBigEndian(crc, bytes.data() + ihdr + 17);
    return bytes;
}

// The pixel limit is 16,777,216. A declared 4096 × 4097 makes 16,781,312, one row over it, though
// neither side is extreme.
const LYImageBounds bounds{.maxBytes = 1 << 20, .maxPixels = 4096 * 4096, .maxPixelSize = 300};

TEST(DecodeImageBoundedTest, RefusesWhatItShouldNotDecode) {
    struct Case {
        const char *name;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a picture", QByteArray("plain text, no picture at all")},
        {"declares 100000 × 100000", declaring(100000, 100000)},
        {"declares one pixel too many", declaring(4096, 4097)},
        {"declares 0 × 4", declaring(0, 4)},
        {"larger than the byte limit", QByteArray(bounds.maxBytes + 1, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(LYDecodeImageBounded(c.data, bounds));
    }
}

TEST(DecodeImageBoundedTest, DecodesWithinBoundsScaledDownAndInItsColourSpace) {
    struct Case {
        const char *name;
        QSize size;
        QColorSpace space;
        QSize decoded;
    };
    // Only the longer side is held to 300 and the other follows in proportion: 1200 × 600 shrinks
    // by 4 to 300 × 150, and 600 × 900 by 3 to 200 × 300.
    const Case cases[] = {
        {"small stays as it is", QSize(200, 100), QColorSpace::SRgb, QSize(200, 100)},
        {"exactly at the limit", QSize(300, 10), QColorSpace::SRgb, QSize(300, 10)},
        {"wide fits its longer side", QSize(1200, 600), QColorSpace::SRgb, QSize(300, 150)},
        {"Display P3 stays P3", QSize(600, 900), QColorSpace::DisplayP3, QSize(200, 300)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QImage> image = LYDecodeImageBounded(png(filled(c.size, c.space)), bounds);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.decoded);
        EXPECT_EQ(image->colorSpace(), QColorSpace(c.space));
        EXPECT_EQ(image->devicePixelRatio(), 1);
    }
    // A limit of 0 never scales.
    const std::optional<QImage> unscaled =
        LYDecodeImageBounded(png(filled(QSize(1200, 600))), LYImageBounds{1 << 20, 4096 * 4096, 0});
    ASSERT_TRUE(unscaled);
    EXPECT_EQ(unscaled->size(), QSize(1200, 600));
}

} // namespace
