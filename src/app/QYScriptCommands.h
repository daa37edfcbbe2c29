#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// The scripting commands. Each answers at once; the command itself is posted
// as "QYExternalCommand" and its outcome is only in the run log.
struct QYScriptResult {
    std::optional<QString> result{}; // nothing on error
    int errorNumber = 0;
    QString errorText{};
};

struct QYRestoreWindowsCommand {
    static QYScriptResult performDefaultImplementation();
};

struct QYStoreWindowsCommand {
    static QYScriptResult performDefaultImplementation();
};

// The direct parameter is the layout name, passed on untrimmed.
struct QYActivateConfigurationCommand {
    static constexpr int kMissingNameError = -1700;
    static QYScriptResult performDefaultImplementation(const QVariant &directParameter);
};
