/*
 * Brings Manico's active configuration into the switcher's settings. readCurrentConfiguration
 * takes the configuration's identifier and activation modifiers from the preferences and lets
 * LYReadManico fetch the rest from the database. merge then backs up the store's file, builds the
 * new settings in memory, asks the caller's conflict check and saves last, so a failure at an
 * earlier step leaves the settings unwritten.
 */
#include "appswitcher/LYManicoImporter.h"

#include "appswitcher/LYCombination.h"
#include "appswitcher/LYManicoImport.h"
#include "appswitcher/LYReadManico.h"
#include "appswitcher/LYSwitcherDocument.h"
#include "appswitcher/LYSwitcherStore.h"
#include "base/Dispatch.h"
#include "base/LYJsonFile.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"

#include <QFileInfo>
#include <QJsonArray>

namespace {

const QString kDomain = QStringLiteral("im.manico.Manico");
const QString kConfigurationKey = QStringLiteral("running-configuration-id");
const QString kActivationKey = QStringLiteral("activate-hotkey");
constexpr int kCombinations = 5;

// The app-bar combination whose modifiers are exactly Manico's; the others
// (Command alone, Control-Command, anything with Shift) have no counterpart.
std::optional<int> combinationFor(qint64 activation) {
    // The flags must be equal as a whole, so one additional modifier bit already means no match.
    // The first matching number from 0 to 4 is taken.
    for (int combination = 0; combination < kCombinations; ++combination)
        if (LYCombinationEventFlags(combination) == quint64(activation))
            return combination;
    return std::nullopt;
}

bool backUp(const QString &path, LYError *error) {
    const QFileInfo store(path);
    // A store that has not been written yet has nothing to lose, so this counts as success and the
    // import goes on.
    if (!store.exists())
        return true;
    QString backup;
    QString message;
    if (!LYBackUpFile(path, LYManicoBackupPrefix, &backup, &message))
        return LYFail(error, "NSCocoaErrorDomain", 512, message);
    return true;
}

QJsonObject importedSettings(QJsonObject settings, const QJsonObject &configuration) {
    // settings is the caller's copy; fields not assigned here keep their values. In the custom
    // mode LYKeyForEntry reads each entry's own "key", so the import needs no overrides and clears
    // them.
    settings["applications"] = configuration.value("applications");
    settings["mode"] = LYModeCustom;
    settings["keyOverrides"] = QJsonObject();
    settings["directShortcutsEnabled"] = true;
    // Without a counterpart the combination already in the settings stays in force.
    if (const auto combination = combinationFor(configuration.value("activationModifiers").toInteger()))
        settings["combination"] = *combination;
    settings["manicoImport"] = QJsonObject{
        {"name", configuration.value("name")},
        {"identifier", configuration.value("identifier")},
        {"date", LYWallTime()},
        {"warnings", configuration.value("warnings")},
    };
    return settings;
}

} // namespace

std::optional<QJsonObject> LYManicoImporter::readCurrentConfiguration(LYError *error) {
    QString unreadable;
    const QVariantMap values =
        LYPlatform().preferences().copyValues(kDomain, {kConfigurationKey, kActivationKey}, &unreadable);
    const QVariant identifier = values.value(kConfigurationKey);
    const QVariant activation = values.value(kActivationKey);
    // A file that is there but cannot be read is no missing configuration: its name and cause are the answer.
    if (identifier.typeId() != QMetaType::QString && !unreadable.isEmpty())
        return LYImportFileError(error, 20, unreadable);
    if (identifier.typeId() != QMetaType::QString)
        return LYImportError(error, 20, "没有找到 Manico 当前启用的配置。");
    // Zero is accepted at this point. The upper bound is the largest quint32, so the cast below
    // loses nothing.
    if (!LYImportNumber(activation) || activation.toDouble() < 0 || activation.toDouble() > 4294967295.0)
        return LYImportError(error, 34, "Manico 激活组合格式不支持，未导入。");
    return LYReadManico(LYManicoDatabasePath(), identifier.toString(), quint32(activation.toDouble()), error);
}

bool LYManicoImporter::merge(LYSwitcherStore &store, const ConfigurationConflict &configurationConflict,
                             LYError *error) {
    const std::optional<QJsonObject> configuration = readCurrentConfiguration(error);
    // The backup is attempted only after the configuration has been read, so a failed read leaves
    // no backup file behind.
    if (!configuration || !backUp(store.dataPath(), error))
        return false;
    const QJsonObject settings = importedSettings(store.settings(), *configuration);
    // The check is optional: calling an empty std::function would throw. It sees the complete new
    // settings, not just the imported part, and runs before anything is saved.
    if (configurationConflict)
        if (const std::optional<QString> conflict = configurationConflict(settings))
            return LYFail(error, LYSwitcherErrorDomain, 3, *conflict);
    return store.save(settings, error);
}
