#pragma once

#include <QString>

class Accessibility;
class Workspace;

// What the permission indicator in the workspace window's sidebar shows:
// whether window control is granted, and whether the earlier window-layout
// product runs (it pauses automatic restore).
struct QYPermissionStatus {
    QString text;
    bool textWarning = false;   // system orange; else the secondary label colour
    QString symbol;             // "checkmark.shield.fill" or "exclamationmark.shield"
    QString symbolDescription;  // "已授权" or "未授权"
    bool symbolGranted = false; // green tint; else orange

    bool operator==(const QYPermissionStatus &) const = default;

    // Reads the trust state (no prompt) and the running applications.
    static QYPermissionStatus read(Accessibility &accessibility, Workspace &workspace);
    static QYPermissionStatus make(bool trusted, bool legacyRunning);
};

// The earlier window-layout product; while it runs, automatic restores pause.
inline const QString QYLegacyBundleIdentifier = QStringLiteral("local.qiying.mac");
bool QYLegacyProductRunning(Workspace &workspace);
