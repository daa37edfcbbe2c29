#pragma once

#include <QJsonValue>
#include <QVariant>
#include <optional>

// A value read from a document or from the system counts as a number only when
// it is numeric, not a Boolean, and finite.
bool QLNumber(const QJsonValue &value);
bool QLNumber(const QVariant &value);

// A real Boolean true from the system: the number 1 and the text "true" do
// not count.
bool QLTrue(const QVariant &value);

// Booleans stored as numbers: true/false, or a number equal to exactly 1 or 0.
// Answers nullopt for anything else (2, 0.5, "1", null).
std::optional<bool> QLFlag(const QJsonValue &value);
std::optional<bool> QLFlag(const QVariant &value);
