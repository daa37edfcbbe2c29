#pragma once

#include <QImage>
#include <QSize>

// The widest instructions the Lanczos shrink may use. Scalar is the portable
// path (and the one for processors without AVX2); both give the same pixels.
enum class LYVectorUnit { Scalar, Avx2 };

// AVX2 where this processor has it, else Scalar.
LYVectorUnit LYBestVectorUnit();

// Lanczos-3 resampling of a premultiplied ARGB32 picture down to target (no
// side larger than the source's): separable, columns first, in fixed point,
// the filter of each size pair computed once and kept. A colour never exceeds
// its alpha (the kernel's negative lobes overshoot at hard edges). A null
// image when the result cannot be allocated. Any thread.
QImage LYLanczosShrink(const QImage &source, const QSize &target, LYVectorUnit unit = LYBestVectorUnit());
