#pragma once

#include "base/LYError.h"

#include <QJsonObject>
#include <QString>
#include <optional>

struct sqlite3_stmt;

// The database of Manico's configurations, below the data home as on the Mac.
QString LYManicoDatabasePath();

// Reads configuration `identifier` from a snapshot of the database at path and
// converts it whole or not at all: {"name", "identifier", "activationModifiers",
// "applications", "warnings"}. Each application is resolved against the copy
// installed at its path. Never writes to the database.
std::optional<QJsonObject> LYReadManico(const QString &path, const QString &identifier,
                                        quint32 activationModifiers, LYError *error);

// A text column decoded as UTF-8; "" when it is null, its byte length is not
// 1..65536, or its bytes are not valid UTF-8.
QString LYSQLiteText(sqlite3_stmt *statement, int column);
