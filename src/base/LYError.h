#pragma once

#include <QString>

// An error as the interface shows it: a domain per component, a small code and
// the Chinese description that alerts and the run log show unchanged.
struct LYError {
    QString domain;
    int code = 0;
    QString description;

    bool operator==(const LYError &) const = default;
};

// Fills *error when it is given and answers false, so a failing path reads
// `return LYFail(error, domain, code, text);`.
inline bool LYFail(LYError *error, const QString &domain, int code, const QString &description) {
    if (error)
        *error = LYError{domain, code, description};
    return false;
}
