#pragma once

#include "base/LYError.h"

#include <QString>

// The catalog's errors: domain "local.lanye.window-catalog", a small code and
// the Chinese text callers show unchanged.
inline const QString LYWindowErrorDomain = QStringLiteral("local.lanye.window-catalog");

enum LYWindowErrorCode {
    LYWindowErrorNoAccessibility = 1,  // a scan without Accessibility trust
    LYWindowErrorIncomplete = 2,       // a scan that hit a limit or failed to read an application
    LYWindowErrorUnplaced = 3,         // a current-Space scan left out windows of unknown Space
    LYWindowErrorSuperseded = 30,      // a newer activation, action or cancel came first
    LYWindowErrorSessionUnusable = 31, // session locked or not ours, secure input, or no trust
};

// An error of the catalog's domain; without a text its description is "窗口操作失败".
LYError LYWindowError(int code, const QString &text = {});
