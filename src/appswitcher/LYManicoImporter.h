#pragma once

#include "base/LYError.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class LYSwitcherStore;

// Takes over Manico's active configuration: its applications in order with
// their full shortcuts, and the modifiers that call up its panel. Class
// operations only. Main thread.
class LYManicoImporter {
  public:
    LYManicoImporter() = delete;

    // Answers a text when an edited settings document may not be committed.
    using ConfigurationConflict = std::function<std::optional<QString>(const QJsonObject &configuration)>;

    // Reads Manico's preferences and database: {"name", "identifier",
    // "activationModifiers", "applications", "warnings"}. Changes nothing
    // anywhere.
    static std::optional<QJsonObject> readCurrentConfiguration(LYError *error);

    // Reads the configuration, backs the store's file up beside itself
    // byte for byte, and writes the settings with Manico's applications and
    // combination through the store, which adopts them. A refused conflict
    // check or write leaves the store as it was (the backup stays).
    static bool merge(LYSwitcherStore &store, const ConfigurationConflict &configurationConflict,
                      LYError *error);
};
