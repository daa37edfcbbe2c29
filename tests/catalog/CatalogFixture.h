#pragma once

#include "catalog/LYWindowCatalog.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimSession.h"
#include "support/LYTestFixture.h"

#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>

// The records' titles in their order.
inline QStringList titles(const LYWindowItems &items) {
    QStringList all;
    for (const LYWindowItemRef &item : items)
        all << item->title;
    return all;
}

// Catalog tests on the simulated desktop in virtual time: a scan's
// Accessibility phase runs when the test drains the catalog's queue, its
// completion on the next main turns.
class CatalogFixture : public LYTestFixture {
  protected:
    struct Scan {
        int completions = 0;
        LYWindowItems items;
        std::optional<LYError> error;
    };

    // Starts a scan; what it delivers lands in the answer.
    std::shared_ptr<Scan> start(LYWindowCatalog &catalog, bool allSpaces, const QString &application = {}) {
        auto scan = std::make_shared<Scan>();
        catalog.scanAllSpaces(allSpaces, application,
                              [scan](const LYWindowItems &items, const std::optional<LYError> &error) {
                                  ++scan->completions;
                                  scan->items = items;
                                  scan->error = error;
                              });
        return scan;
    }
    // The catalog queues' work, then main until idle.
    void finish() {
        dispatch().drain(QueueLabel);
        dispatch().runUntilIdle();
    }
    Scan scan(LYWindowCatalog &catalog, bool allSpaces, const QString &application = {}) {
        const std::shared_ptr<Scan> started = start(catalog, allSpaces, application);
        finish();
        return *started;
    }
    // The record of the window with this title in an all-Spaces scan.
    LYWindowItemRef listed(LYWindowCatalog &catalog, const QString &title) {
        for (const LYWindowItemRef &item : scan(catalog, true).items)
            if (item->title == title)
                return item;
        ADD_FAILURE() << "no window " << title.toStdString();
        return std::make_shared<LYWindowItem>();
    }

    // The catalog's queue, the capture service's answers and main, until
    // none of them has anything left to do now; the clocks stay.
    void settle() {
        while (dispatch().drain(QueueLabel) + dispatch().drain(SimScreenCapture::QueueLabel) +
               dispatch().runUntilIdle())
            ;
    }
    // Moves time in steps, settling after each.
    void advance(double seconds, double step = 0.01) {
        for (double left = seconds; left > 1e-9; left -= step) {
            dispatch().advance(std::min(step, left));
            settle();
        }
    }

    static QStringList keys(const LYWindowItems &items) {
        QStringList all;
        for (const LYWindowItemRef &item : items)
            all << item->key;
        return all;
    }

    static inline const QString QueueLabel = QStringLiteral("local.lanye.window-catalog.ax");
    SimSession &session = desktop().session();
    SimScreenCapture &capture = desktop().screenCapture();
};
