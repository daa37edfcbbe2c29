/*
 * Hands out numbered strings from one process-wide counter, restarted when a sequence object is
 * made and switched off when it is destroyed.
 */
#include "base/LYScopedUUIDSequence.h"

#include <QtGlobal>
#include <atomic>

namespace {

std::atomic<bool> active{false};
std::atomic<quint64> issued{0};

} // namespace

LYScopedUUIDSequence::LYScopedUUIDSequence() {
    Q_ASSERT(!active.load());
    // Reset before switching on, so a thread that sees active draws from the restarted count.
    issued.store(0);
    active.store(true);
}

LYScopedUUIDSequence::~LYScopedUUIDSequence() {
    active.store(false);
}

QString LYScopedUUIDSequence::uuid(quint64 n) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 16, QLatin1Char('0')).toUpper();
}

std::optional<QString> LYScopedUUIDSequence::next() {
    if (!active.load())
        return std::nullopt;
    return uuid(issued.fetch_add(1) + 1);
}
