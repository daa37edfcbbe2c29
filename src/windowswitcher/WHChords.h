#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One global hot key of the take-over's plan: a trigger of the window
// switcher ("all" or "current") or its Shift reverse.
struct WHChord {
    QString scope;
    int step = 1;      // -1 for the Shift reverse
    qint64 key = 0;    // virtual key code
    quint64 flags = 0; // event modifier flags, Shift added for the reverse
    QString signature; // "%ld:%lu" of key and flags masked with 0x9E0000
    bool operator==(const WHChord &) const = default;
};
using WHPlan = QList<WHChord>;

// "%ld:%lu" of the key and the flags masked with 0x9E0000.
QString WHSignature(qint64 key, quint64 flags);

// The chords of the settings' "all" then "current" triggers, each followed
// by its Shift reverse; a signature already planned is skipped, and a trigger
// with the Function modifier stays with the event tap.
WHPlan WHChords(const QJsonObject &settings);

// Whether the plan holds Command-Tab or Command-Shift-Tab exactly, so the
// system's own hot keys must be taken over.
bool WHNativeNeeded(const WHPlan &plan);
