/*
 * Decodes encoded image bytes only after the byte count and the size declared in the header have
 * passed the caller's bounds.
 */
#include "ui/LYDecodeImageBounded.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

std::optional<QImage> LYDecodeImageBounded(const QByteArray &data, const LYImageBounds &bounds) {
    if (data.isEmpty() || data.size() > bounds.maxBytes)
        return std::nullopt;
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Only the header is read here.
    const QSize declared = reader.size();
    // The product is taken in 64 bits, since two int sides can overflow 32.
    if (!declared.isValid() || declared.isEmpty() ||
        qint64(declared.width()) * declared.height() > bounds.maxPixels)
        return std::nullopt;
    // The reader's own limit as a second fence, in whole MiB of 32-bit pixels.
    reader.setAllocationLimit(int(std::min<qint64>(bounds.maxPixels * 4 / (1 << 20) + 1, 1 << 20)));
    // With maxPixelSize 1000, a declared 4000 × 1 scales to 1000 × 0 in whole pixels; expandedTo
    // raises that to 1000 × 1, so the scaled size is never empty.
    if (bounds.maxPixelSize > 0 && std::max(declared.width(), declared.height()) > bounds.maxPixelSize)
        reader.setScaledSize(declared.scaled(bounds.maxPixelSize, bounds.maxPixelSize, Qt::KeepAspectRatio)
                                 .expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    image.setDevicePixelRatio(1);
    return image;
}
