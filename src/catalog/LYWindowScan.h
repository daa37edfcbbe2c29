#pragma once

#include "base/LYError.h"
#include "catalog/LYCatalogState.h"
#include "catalog/LYWindowItem.h"
#include "catalog/LYWindowRows.h"
#include "platform/Workspace.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <optional>

struct LYWindowScanResult {
    LYWindowItems items;
    std::optional<LYError> error; // code 2 or 3 still comes with a valid, sorted list
};

// Processes whose windows are never listed, activated or acted on.
bool LYIsSkippedBundleIdentifier(const QString &bundleID);

// One scan of the windows of all applications, in every Space or in the
// current one only, optionally of one application. Two sources are joined:
// the window server's rows and each application's Accessibility windows (plus
// the program's own switchable windows); each record is then matched one to
// one with a row, which gives it its window number, its front-to-back order
// and whether it is on screen.
//
// The constructor is the main-thread phase (own windows belong to main);
// run() is the phase on the catalog's queue, bounded by 128 applications, 600
// records and 6.0 s, with a 0.08 s time-out per Accessibility element. It
// gives up without a result, and without touching the catalog's memory,
// whenever the catalog's generation or Space epoch moved.
class LYWindowScan {
  public:
    static constexpr int ApplicationLimit = 128;
    static constexpr int RecordLimit = 600;
    static constexpr double Deadline = 6.0;        // seconds from the moment the list to read is complete
    static constexpr double ElementTimeout = 0.08; // per application and window element

    // Main thread. `application` empty means every application; `rows` front
    // to back as the window server lists them.
    LYWindowScan(bool allSpaces, const QString &application, QVariantList rows, quint64 generation,
                 quint64 spaceEpoch);

    // The catalog's queue; nothing when superseded.
    std::optional<LYWindowScanResult> run(LYCatalogState &state);

  private:
    void listOwnWindows();
    bool superseded(const LYCatalogState &state) const;
    bool limitReached() const;
    QList<LYRunningApplication> applicationsToRead(const LYCatalogState &state);
    QSet<qint32> currentSpaceCandidates(const LYCatalogState &state) const;
    // False when the scan was superseded meanwhile.
    bool readApplication(const LYRunningApplication &app, const LYCatalogState &state);
    // The window's seven attributes, missing ones invalid; nothing when they cannot be read.
    std::optional<QVariantList> readAttributes(const LYAXElement &window, bool *cannotComplete);
    LYWindowItemRef windowRecord(const LYRunningApplication &app, const LYAXElement &window,
                                 const QVariantList &values, const LYCatalogState &state);
    void matchRows(LYCatalogState &state);
    LYWindowItems selected(const LYCatalogState &state);
    bool assignIcons(const LYWindowItems &kept, const LYCatalogState &state);
    void merge(LYCatalogState &state);
    std::optional<LYError> resultError() const;

    const bool allSpaces_;
    const QString application_;
    const QVariantList rowValues_;
    const quint64 generation_, spaceEpoch_;
    const qint32 ownPID_;
    const QList<LYRunningApplication> running_; // taken when the scan started

    QList<LYWindowRow> rows_;
    LYWindowItems records_;
    LYIdentityBuckets newBuckets_;
    QSet<qint32> processed_;
    bool incomplete_ = false;
    int unplaced_ = 0;
    double deadline_ = 0;
};
