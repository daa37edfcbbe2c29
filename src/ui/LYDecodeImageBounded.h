#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// The limits of one decoding of a picture that came from outside.
struct LYImageBounds {
    qint64 maxBytes = 0;  // encoded data larger than this is refused unread
    qint64 maxPixels = 0; // the most width × height the data may declare
    int maxPixelSize = 0; // a larger picture is decoded scaled down so its longer side fits; 0: never scaled
};

// The one decoder for pictures whose bytes come from outside the program (a
// file, a download, another application's answer), never from the screen
// capture service: what the data declares in its header is checked before
// anything is decoded, so a small file that declares an enormous picture (a
// decompression bomb) costs nothing. Nothing when the data is empty or larger
// than maxBytes, its format is unknown, its declared size is missing, empty
// or above maxPixels, or decoding fails. The picture keeps the colour space
// it declares, and its device pixel ratio is 1. Any thread.
std::optional<QImage> LYDecodeImageBounded(const QByteArray &data, const LYImageBounds &bounds);
