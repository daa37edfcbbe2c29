#pragma once

#include <QImage>

// The two scalers of window pictures. Both only ever shrink (a picture
// smaller than the target keeps its size; one of exactly the target size is
// returned unchanged), keep the picture's proportions, keep the colour space
// of an RGB source (an untagged or grey one becomes sRGB), and give a picture whose
// point size equals its pixel size. A null image means nothing. Pure
// functions of their arguments, safe on the capture service's threads.

// Area-averaging resampling into width × height: the everyday scaler.
QImage LYResampledPreviewImage(const QImage &image, double width, double height);

// Lanczos-3 resampling (sharper edges and text) into width × height, the box
// first fitted into 2048 × 1536. Nothing for a null image or a side that is
// not a positive finite number; the resampling scaler's answer when a bitmap
// cannot be made.
QImage LYSharpPreviewImage(const QImage &image, double width, double height);
