/*
 * Builds media errors under one domain, never with an empty text.
 */
#include "dockpreview/LYMediaError.h"

LYError LYMediaError(int code, const QString &text) {
    return {LYMediaErrorDomain, code, text.isEmpty() ? QStringLiteral("媒体操作未完成") : text};
}
