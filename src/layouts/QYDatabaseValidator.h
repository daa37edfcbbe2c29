#pragma once

#include "base/LYError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

// Checks a whole "layouts.json" document and reports the first rule it breaks,
// in document order. Never changes the document.
class QYDatabaseValidator {
  public:
    static bool validate(const QJsonValue &document, LYError *error);

  private:
    explicit QYDatabaseValidator(LYError *error) : error_(error) {}

    bool document(const QJsonValue &document);
    bool profiles(const QJsonArray &profiles);
    bool profile(const QJsonValue &profile, QSet<QString> &profileIDs);
    bool displays(const QJsonArray &displays);
    bool display(const QJsonValue &display, QSet<QString> &displayIDs);
    bool rules(const QJsonArray &rules);
    bool rule(const QJsonValue &rule, QSet<QString> &ruleIDs, QSet<QString> &bundleIDs);
    bool actions(const QJsonObject &profile);
    bool settings(const QJsonObject &settings);
    bool hotkeys(const QJsonValue &hotkeys);

    LYError *error_;
    int schema_ = 0;
};
