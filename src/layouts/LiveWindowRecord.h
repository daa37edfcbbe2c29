#pragma once

#include "platform/LYAXElement.h"

#include <QJsonObject>
#include <QString>

// One live window of another application as a capture saw it: the keys a rule
// stores, plus the process it belongs to. Made fresh by every capture and never
// stored in this form; a stored rule is made from object().
struct LiveWindowRecord {
    QString id; // a new UUID string per capture
    QString bundleID;
    QString appName; // the bundle id when the application has no name
    qint32 pid = 0;
    // Accessibility attributes as text, empty when missing.
    QString title, document, role, subrole, identifier;
    // Global coordinates, origin at the top left of the main display.
    double x = 0, y = 0, width = 0, height = 0;
    QString displayID; // the display holding the largest part of the window
    QString pattern;   // always empty for a live window
    bool exclusive = false;
    LYAXElement element; // the window, to move it later

    // The record's keys as a document object (with "pid", without the
    // element), the form the rule normalisers take.
    QJsonObject object() const;
};
