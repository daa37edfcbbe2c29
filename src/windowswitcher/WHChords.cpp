/*
 * Expands the two trigger records into a flat list of chords, forward before reverse, and tests
 * that list for the system's own switcher keys. The signature serves as a chord's identity, so
 * when both scopes ask for the same chord, "all" keeps it because it is planned first.
 */
#include "windowswitcher/WHChords.h"

#include "platform/InputEvent.h"
#include "windowswitcher/WSKeys.h"

#include <algorithm>

namespace {

constexpr qint64 TabKey = 48;

} // namespace

QString WHSignature(qint64 key, quint64 flags) {
    return QStringLiteral("%1:%2").arg(key).arg(flags & WSModifierMask);
}

WHPlan WHChords(const QJsonObject &settings) {
    WHPlan plan;
    for (const QString &scope : {QStringLiteral("all"), QStringLiteral("current")}) {
        const QJsonValue trigger = settings.value(scope);
        if (!trigger.isObject())
            continue;
        const qint64 key = qint64(trigger.toObject().value("key").toDouble());
        const quint64 modifiers = quint64(trigger.toObject().value("modifiers").toDouble());
        if (modifiers & LYEventFlagFunction)
            continue;
        for (const bool reverse : {false, true}) {
            const quint64 flags = modifiers | (reverse ? LYEventFlagShift : 0);
            const QString signature = WHSignature(key, flags);
            // A trigger that already holds Shift gives the same flags in both passes, 0x120000 |
            // 0x20000 being 0x120000, so it keeps only its step 1 chord.
            if (std::any_of(plan.begin(), plan.end(),
                            [&](const WHChord &chord) { return chord.signature == signature; }))
                continue;
            plan.append({scope, reverse ? -1 : 1, key, flags, signature});
        }
    }
    return plan;
}

bool WHNativeNeeded(const WHPlan &plan) {
    return std::any_of(plan.begin(), plan.end(), [](const WHChord &chord) {
        // The flags must be equal, not merely contain Command: Command-Option-Tab does not count.
        return chord.key == TabKey &&
               (chord.flags == LYEventFlagCommand || chord.flags == (LYEventFlagCommand | LYEventFlagShift));
    });
}
