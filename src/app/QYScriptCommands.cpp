/*
 * Maps each scripting command to a named external command and answers with what the submission
 * returns.
 */
#include "app/QYScriptCommands.h"

#include "app/QYExternalCommand.h"

QYScriptResult QYRestoreWindowsCommand::performDefaultImplementation() {
    return {QYSubmitExternalCommand(QStringLiteral("restoreAll"), std::nullopt)};
}

QYScriptResult QYStoreWindowsCommand::performDefaultImplementation() {
    return {QYSubmitExternalCommand(QStringLiteral("storeAll"), std::nullopt)};
}

QYScriptResult QYActivateConfigurationCommand::performDefaultImplementation(const QVariant &directParameter) {
    // A name of blanks alone is refused and nothing is submitted; " Work " passes and keeps its
    // blanks.
    if (directParameter.typeId() != QMetaType::QString || directParameter.toString().trimmed().isEmpty())
        return {std::nullopt, kMissingNameError, QStringLiteral("请提供要激活的布局名称。")};
    return {QYSubmitExternalCommand(QStringLiteral("activate"), directParameter.toString())};
}
