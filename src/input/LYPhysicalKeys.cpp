/*
 * Translates between key names and virtual key codes from a single table. The code map and the
 * name order are each built from it on first use and then kept, while lookups by name scan the
 * table itself, so a change to a row reaches them all.
 */
#include "input/LYPhysicalKeys.h"

#include <utility>
#include <vector>

namespace {

// In hand-out order.
const std::vector<std::pair<QString, quint16>> &keyTable() {
    static const std::vector<std::pair<QString, quint16>> table = {
        {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"5", 23}, {"6", 22}, {"7", 26}, {"8", 28}, {"9", 25},
        {"0", 29}, {"A", 0},  {"S", 1},  {"D", 2},  {"F", 3},  {"G", 5},  {"H", 4},  {"J", 38}, {"K", 40},
        {"L", 37}, {"Q", 12}, {"W", 13}, {"E", 14}, {"R", 15}, {"T", 17}, {"Y", 16}, {"U", 32}, {"I", 34},
        {"O", 31}, {"P", 35}, {"Z", 6},  {"X", 7},  {"C", 8},  {"V", 9},  {"B", 11}, {"N", 45}, {"M", 46},
    };
    return table;
}

} // namespace

// A QMap sorts by code, so iterating it starts with A (0), S (1), D (2); the hand-out order has to
// come from LYKeyOrder.
const QMap<quint16, QString> &LYPhysicalKeys() {
    static const QMap<quint16, QString> keys = [] {
        QMap<quint16, QString> map;
        for (const auto &[name, code] : keyTable())
            map.insert(code, name);
        return map;
    }();
    return keys;
}

const QStringList &LYKeyOrder() {
    static const QStringList order = [] {
        QStringList names;
        for (const auto &entry : keyTable())
            names << entry.first;
        return names;
    }();
    return order;
}

// Code 0 is a real key, A, so a miss is an empty optional and callers must not test the code for
// zero.
std::optional<quint16> LYKeyCodeForName(const QString &name) {
    for (const auto &[key, code] : keyTable())
        if (key == name)
            return code;
    return std::nullopt;
}

std::optional<quint32> LYKeyCodeForKey(const QString &key) {
    if (const auto code = LYKeyCodeForName(key.toUpper()))
        return *code;
    return std::nullopt;
}
