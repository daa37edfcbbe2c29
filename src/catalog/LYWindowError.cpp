/*
 * Builds the catalog's error values; the two fixed errors go through LYWindowError, which adds the
 * domain and replaces an empty text with a general failure message.
 */
#include "catalog/LYWindowError.h"

LYError LYWindowError(int code, const QString &text) {
    return LYError{LYWindowErrorDomain, code, text.isEmpty() ? QStringLiteral("窗口操作失败") : text};
}

LYError LYWindowSupersededError() {
    return LYWindowError(LYWindowErrorSuperseded, QStringLiteral("窗口操作已被新的选择或取消请求替代。"));
}

LYError LYWindowSessionUnusableError() {
    return LYWindowError(LYWindowErrorSessionUnusable,
                         QStringLiteral("会话已锁定、处于安全输入或窗口权限不可用，已停止窗口操作。"));
}
