#pragma once

#include <QString>
#include <optional>

// While one lives, LYNewUUIDString() answers a predictable sequence in the
// same form instead of random UUIDs: "00000000-0000-4000-8000-000000000001",
// then ...0002, and so on, so that a test can name the keys it expects. One
// at a time; any thread may draw from it.
class LYScopedUUIDSequence {
  public:
    LYScopedUUIDSequence();
    ~LYScopedUUIDSequence();
    LYScopedUUIDSequence(const LYScopedUUIDSequence &) = delete;
    LYScopedUUIDSequence &operator=(const LYScopedUUIDSequence &) = delete;

    // The n-th string of the sequence (n from 1).
    static QString uuid(quint64 n);
    // The next string while a sequence lives, else nothing.
    static std::optional<QString> next();
};
