#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The app bar's candidate lists, built ahead of time (on launches,
// terminations, activations and commits), never while a key is held. Each
// call builds afresh; LYCandidateBuilder keeps what it made for the next.

// An AppBarEntry for the application bundle at path with key ("" for none);
// none for a path that is not an absolute ".app", a bundle without an
// identifier, or this program itself.
std::optional<QJsonObject> LYApplicationEntry(const QString &path, const QString &key);

// Entries of the running regular applications, ordered by their place in
// recent (bundle identifiers, newest first), the others after them; ties by
// name as the file manager orders them. Two instances give two entries.
QJsonArray LYRunningEntries(const QStringList &recent);

// The candidates of the settings' mode: the stored list as it is (custom);
// running entries (running) or the Dock's kept applications followed by the
// other running ones (Dock), with keys assigned per page and "keyOverrides".
QJsonArray LYBuildCandidates(const QJsonObject &settings, const QStringList &recent);
