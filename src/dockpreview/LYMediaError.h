#pragma once

#include "base/LYError.h"

inline const QString LYMediaErrorDomain = QStringLiteral("local.lanye.dock-media");
// The session or the target changed: the media access was not made or its
// answer is not used.
inline constexpr int LYMediaSessionChangedCode = 3072;

// An error of the media backend; without a text, "媒体操作未完成".
LYError LYMediaError(int code, const QString &text = QString());
