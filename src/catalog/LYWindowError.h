#pragma once

#include "base/LYError.h"

#include <QString>

// The catalog's errors: domain "local.lanye.window-catalog", a small code and
// the Chinese text callers show unchanged.
inline const QString LYWindowErrorDomain = QStringLiteral("local.lanye.window-catalog");

enum LYWindowErrorCode {
    LYWindowErrorNoAccessibility = 1,   // a scan without Accessibility trust
    LYWindowErrorIncomplete = 2,        // a scan that hit a limit or failed to read an application
    LYWindowErrorUnplaced = 3,          // a current-Space scan left out windows of unknown Space
    LYWindowErrorInvalidReference = 10, // no usable Accessibility reference, or a protected process
    LYWindowErrorClosed = 11,           // the application or window is gone (or the process was reused)
    LYWindowErrorOwnerChanged = 12,     // the element now belongs to another process
    LYWindowErrorUnminimizeRefused = 13,
    LYWindowErrorNotFrontmost = 14,     // the application did not come forward
    LYWindowErrorFocusUnconfirmed = 15, // the window was not confirmed key or focused
    LYWindowErrorUnsupportedAction = 20,
    LYWindowErrorRequestDeclined = 21, // the application declined to hide or quit
    LYWindowErrorActionFailed = 22,    // the action cannot be done on this window, or the system refused it
    LYWindowErrorSuperseded = 30,      // a newer activation, action or cancel came first
    LYWindowErrorSessionUnusable = 31, // session locked or not ours, secure input, or no trust
};

// An error of the catalog's domain; without a text its description is "窗口操作失败".
LYError LYWindowError(int code, const QString &text = {});

// The action guard's two errors, 30 and 31, with their texts.
LYError LYWindowSupersededError();
LYError LYWindowSessionUnusableError();
