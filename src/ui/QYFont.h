#pragma once

#include <QFont>

// The system font at a size in points (one point is one device-independent
// pixel, as on the original platform) and a weight. Chinese falls back to an
// installed CJK family, so page texts never render as boxes.
QFont QYSystemFont(double pointSize, QFont::Weight weight = QFont::Normal);

// The monospaced system font, with the same CJK fallback.
QFont QYMonospacedFont(double pointSize, QFont::Weight weight = QFont::Normal);

// font with the family it resolves to named, and the CJK family after it.
// It draws as before, but without a generic alias ("Sans Serif") it shares
// its font engines and fallbacks with the system font's: each alias text
// would match its fallbacks through fontconfig again.
QFont QYWithNamedFamilies(const QFont &font);

// The first installed family that covers Simplified Chinese, or an empty text
// when there is none.
QString QYChineseFamily();
