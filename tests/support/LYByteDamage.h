#pragma once

#include <QByteArray>
#include <random>

// Byte-level damage of the kinds a broken file shows, from the caller's
// fixed-seed generator: flipped bits, overwritten bytes, a cut end, copied
// and dropped runs, one to four of them.
inline QByteArray LYDamageBytes(QByteArray data, std::mt19937 &random) {
    const auto below = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    for (int round = 0, rounds = 1 + below(4); round < rounds && !data.isEmpty(); ++round) {
        const int at = below(int(data.size()));
        switch (below(5)) {
        case 0:
            data[at] = char(data[at] ^ (1 << below(8)));
            break;
        case 1:
            data[at] = char(below(256));
            break;
        case 2:
            data.truncate(at);
            break;
        case 3:
            data.insert(at, data.mid(below(int(data.size())), 1 + below(16)));
            break;
        default:
            data.remove(at, 1 + below(8));
        }
    }
    return data;
}
