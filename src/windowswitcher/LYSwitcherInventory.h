#pragma once

#include "catalog/LYWindowCatalog.h"
#include "windowswitcher/WSWindowSignature.h"

#include <functional>
#include <memory>
#include <optional>

// The window switcher's window list read in advance: while the switcher is
// idle a catalog of its own scans all applications, and the result is kept
// with the window server's signature it was read under. An opening uses the
// stored list at once while it is younger than 5 s and the signature is
// unchanged, waits for a running full scan of the same signature, or scans.
// A list is stored only when it is not filtered to one application and came
// without error or with error 3 (some applications missing).
//
// Lives while the switcher is started. Main thread only; the catalog scans on
// its own queue and answers on main, where inventoryGeneration drops answers
// that an invalidation or a newer scan overtook.
class LYSwitcherInventory {
  public:
    static constexpr double StoredLifetime = 5.0;
    static constexpr double PollInterval = 3.0;
    using Completion = LYWindowCatalog::ScanCompletion;

    // ready: the session is available and the window environment ready, asked
    // when a scan answers; an answer that comes while it is false is neither
    // stored nor handed on.
    explicit LYSwitcherInventory(std::function<bool()> ready);
    ~LYSwitcherInventory();
    LYSwitcherInventory(const LYSwitcherInventory &) = delete;
    LYSwitcherInventory &operator=(const LYSwitcherInventory &) = delete;

    // The pre-scan, once the caller's own conditions hold (started, enabled,
    // idle, session and environment ready): at most one attempt every 3 s,
    // none while a full scan runs, and a scan only when the stored list no
    // longer matches.
    void maintain(bool allSpaces);
    // Forgets the stored list, the running scan and the waiter.
    void invalidate();
    bool matches(const InventorySignature &signature, bool allSpaces, double now) const;
    void read(bool allSpaces, const QString &application, const QVariantList &rows,
              const InventorySignature &signature, Completion done);
    // The window list of an opening: copies of the windows of application
    // (every window when empty), in list order, and the scan's error.
    void windowsForOpening(bool allSpaces, const QString &application, Completion done);
    // The end of a session: the opening waiting for the running scan goes.
    void dropWaiter() { waiter_ = nullptr; }
    // Whether a scan's answer is kept: not filtered to one application, and
    // no error or error 3 (windows of unknown Space left out).
    static bool storable(const QString &application, const std::optional<LYError> &error);
    // A list is stored or a scan is running.
    bool holdsOrReads() const { return items_.has_value() || scanning_; }

  private:
    void answer(quint64 generation, const QString &application, bool allSpaces,
                const InventorySignature &signature, const LYWindowItems &items,
                const std::optional<LYError> &error, const Completion &done);

    std::function<bool()> ready_;
    LYWindowCatalog catalog_;
    std::optional<LYWindowItems> items_;
    InventorySignature signature_;
    bool allSpaces_ = false;
    double updated_ = 0;
    std::optional<InventorySignature> inFlight_;
    bool inFlightAllSpaces_ = false;
    bool scanning_ = false;
    double lastPoll_ = 0;
    quint64 generation_ = 0;
    Completion waiter_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
