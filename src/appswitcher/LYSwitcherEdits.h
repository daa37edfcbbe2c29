#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The edits the settings page makes to the settings document. Each takes the
// settings in force and answers the edited copy (Qt's JSON values share
// nothing once changed); the page commits the copy.

struct LYAddedEntries {
    QJsonObject settings; // with the custom list selected
    qsizetype added = 0;
    bool ranFull = false; // some entries found no free key
};

// Appends the entries whose bundle identifier is not listed yet, each with the
// first key of the key order nobody uses.
LYAddedEntries LYAddEntries(const QJsonObject &settings, const QJsonArray &entries);

// The row of bundleID in applications; -1 when it is not listed.
qsizetype LYApplicationRow(const QJsonArray &applications, const QString &bundleID);

// The custom list: the row of another application whose key is key; -1 none.
qsizetype LYKeyHolderRow(const QJsonArray &applications, const QString &bundleID, const QString &key);
// Gives bundleID key; the application that held it takes bundleID's previous key.
QJsonObject LYSetApplicationKey(const QJsonObject &settings, const QString &bundleID, const QString &key);

// The automatic lists: another bundle identifier whose fixed key is key; empty none.
QString LYOverrideHolder(const QJsonObject &settings, const QString &bundleID, const QString &key);
// Fixes key for bundleID, or with an empty key returns it to automatic
// assignment. The other holder of key takes bundleID's previous fixed key, or
// goes back to automatic assignment when bundleID had none.
QJsonObject LYSetKeyOverride(const QJsonObject &settings, const QString &bundleID, const QString &key);

// Direct-shortcut modifiers of bundleID's entry; 0 removes them. Choosing any
// switches the direct shortcuts on.
QJsonObject LYSetShortcutModifiers(const QJsonObject &settings, const QString &bundleID, quint64 modifiers);

QJsonObject LYSwapApplications(const QJsonObject &settings, qsizetype first, qsizetype second);
QJsonObject LYRemoveApplication(const QJsonObject &settings, qsizetype row);

// The delay field's text: blanks around one number from 0 to 1.5.
std::optional<double> LYReadDelay(const QString &text);
