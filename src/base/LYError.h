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

// A description set inside a longer text that ends with its own full stop:
// its closing "。" is dropped, so the text never ends in "。。".
inline QString LYWithoutFullStop(const QString &description) {
    return description.endsWith(QChar(0x3002)) ? description.chopped(1) : description;
}

// Fills *error when it is given and answers false, so a failing path reads
// `return LYFail(error, domain, code, text);`.
inline bool LYFail(LYError *error, const QString &domain, int code, const QString &description) {
    if (error)
        *error = LYError{domain, code, description};
    return false;
}
