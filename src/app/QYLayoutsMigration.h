#pragma once

#include <QString>

// Copies the earlier product's "layouts.json" (sibling folder "栖影") into this
// program's data folder once, when this program has no "layouts.json" yet.
// The earlier product's global hot keys are not carried over; its file is
// never changed.
struct QYLayoutsMigration {
    bool LYImportedLayouts = false; // the copy was written
    QString LYImportWarning;        // why it was not, for the launch alert

    static QYLayoutsMigration run();
    static QString earlierFile();
};
