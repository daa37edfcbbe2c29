/*
 * Keeps the last full window scan with the signature it was read under, and answers openings from
 * it, from a scan still running, or from a new one. Maintain and windowsForOpening both take a
 * fresh signature, ask matches, and fall back on read. Read numbers the scan, and answer handles
 * only the one whose number is still current. Items_, signature_, allSpaces_ and updated_ are set
 * together and describe the same scan.
 */
#include "windowswitcher/LYSwitcherInventory.h"

#include "base/Dispatch.h"
#include "catalog/LYWindowError.h"
#include "catalog/LYWindowRows.h"

namespace {

// What an opening receives: copies of the windows of application (all when
// empty), so pictures set on its cards never reach the stored list.
LYSwitcherInventory::Completion forOpening(const QString &application, LYSwitcherInventory::Completion done) {
    return [application, done = std::move(done)](const LYWindowItems &items,
                                                 const std::optional<LYError> &error) {
        LYWindowItems copies;
        for (const LYWindowItemRef &item : items)
            if (application.isEmpty() || item->bundleID == application)
                copies.append(item->presentationCopy());
        done(copies, error);
    };
}

} // namespace

LYSwitcherInventory::LYSwitcherInventory(std::function<bool()> ready) : ready_(std::move(ready)) {}

LYSwitcherInventory::~LYSwitcherInventory() {
    catalog_.cancel();
}

void LYSwitcherInventory::maintain(bool allSpaces) {
    const double now = LYUptime();
    // A lastPoll_ of 0 means no attempt yet, so the first call goes through; after an attempt at
    // 100 s, a call at 102.9 s returns here. Only a full scan sets inFlight_.
    if (inFlight_ || (lastPoll_ != 0 && now - lastPoll_ < PollInterval))
        return;
    // Set before the comparison, so an attempt that finds the stored list still good also counts.
    // A list stored at 10 s matches at 13 s, but at 16 s it is 6 s old and is read again.
    lastPoll_ = now;
    const QVariantList rows = LYWindowServerRows();
    const InventorySignature signature = WSWindowSignature(rows);
    if (!matches(signature, allSpaces, now))
        read(allSpaces, QString(), rows, signature, nullptr);
}

void LYSwitcherInventory::invalidate() {
    // The new number makes answer drop whatever the running scan still delivers, even if its
    // callback comes after the cancel below.
    ++generation_;
    items_.reset();
    signature_.clear();
    inFlight_.reset();
    scanning_ = false;
    waiter_ = nullptr;
    lastPoll_ = 0;
    catalog_.cancel();
}

bool LYSwitcherInventory::matches(const InventorySignature &signature, bool allSpaces, double now) const {
    return items_ && allSpaces_ == allSpaces && now - updated_ < StoredLifetime && signature_ == signature;
}

void LYSwitcherInventory::read(bool allSpaces, const QString &application, const QVariantList &rows,
                               const InventorySignature &signature, Completion done) {
    const quint64 generation = ++generation_;
    // A filtered scan leaves this empty, so no opening waits for a list that lacks other
    // applications' windows.
    inFlight_ = application.isEmpty() ? std::optional(signature) : std::nullopt;
    inFlightAllSpaces_ = allSpaces;
    // The scan this opening waited for is overtaken here and its answer will be dropped, so the
    // waiter goes with it, uncalled.
    waiter_ = nullptr;
    scanning_ = true;
    catalog_.scanAllSpaces(
        allSpaces, application, rows,
        [this, alive = std::weak_ptr(alive_), generation, application, allSpaces, signature,
         done = std::move(done)](const LYWindowItems &items, const std::optional<LYError> &error) {
            // The callback holds a bare this; the weak pointer tells whether it still points to a
            // living object.
            if (!alive.expired())
                answer(generation, application, allSpaces, signature, items, error, done);
        });
}

void LYSwitcherInventory::answer(quint64 generation, const QString &application, bool allSpaces,
                                 const InventorySignature &signature, const LYWindowItems &items,
                                 const std::optional<LYError> &error, const Completion &done) {
    if (generation != generation_)
        return;
    inFlight_.reset();
    scanning_ = false;
    if (!ready_())
        return;
    if (storable(application, error)) {
        LYWindowItems copy = items;
        items_ = std::move(copy);
        // The signature dates from before the scan, the time from after it: a window change during
        // the scan shows up as a mismatch at the next check.
        signature_ = signature;
        allSpaces_ = allSpaces;
        updated_ = LYUptime();
    }
    // Taken out before done runs, because done may start another read, which clears waiter_, or
    // leave a new waiter that must not be called with this answer.
    const Completion waiter = std::exchange(waiter_, nullptr);
    if (done)
        done(items, error);
    if (waiter)
        waiter(items, error);
}

bool LYSwitcherInventory::storable(const QString &application, const std::optional<LYError> &error) {
    return application.isEmpty() && (!error || error->code == LYWindowErrorUnplaced);
}

void LYSwitcherInventory::windowsForOpening(bool allSpaces, const QString &application, Completion done) {
    const QVariantList rows = LYWindowServerRows();
    const InventorySignature signature = WSWindowSignature(rows);
    Completion answer = forOpening(application, std::move(done));
    // A full list also serves a filtered opening, since the wrapped completion picks the
    // application's windows. There is one waiter: a later opening that waits for the same scan
    // replaces the earlier one.
    if (matches(signature, allSpaces, LYUptime()))
        answer(*items_, std::nullopt);
    else if (inFlight_ && inFlightAllSpaces_ == allSpaces && *inFlight_ == signature)
        waiter_ = std::move(answer);
    else
        read(allSpaces, application, rows, signature, std::move(answer));
}
