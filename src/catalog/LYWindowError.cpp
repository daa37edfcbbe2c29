#include "catalog/LYWindowError.h"

LYError LYWindowError(int code, const QString &text) {
    return LYError{LYWindowErrorDomain, code, text.isEmpty() ? QStringLiteral("窗口操作失败") : text};
}
