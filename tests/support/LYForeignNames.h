#pragma once

#include <QList>
#include <QString>

// Names as other programs may hand them over, and what a reader should see of
// each where it is drawn: control characters as the run log writes them, a
// direction override as what it is, and text in any script as it is.
struct LYForeignName {
    QString name, shown;
};

inline const QList<LYForeignName> &LYForeignNames() {
    static const QList<LYForeignName> names{
        {"Evil\x1B[31m", "Evil\\u001B[31m"},
        {"Bell\a", "Bell\\u0007"},
        {"two\nlines", "two\\nlines"},
        {"Evil\u202Egnp.exe", "Evil\\u202Egnp.exe"},
        {"备忘录 📝", "备忘录 📝"},
        {"مرحبا", "مرحبا"},
        {"שלום", "שלום"},
    };
    return names;
}
