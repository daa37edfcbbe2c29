#pragma once

#include <QList>
#include <QSet>
#include <functional>
#include <memory>
#include <mutex>

// The window server's notices about window geometry, order, life-cycle and
// Spaces, for the focus dimmer: callbacks arrive on any thread, possibly
// thousands a second during a drag; each is filtered by its event number
// before any lock, recorded into one pending batch under the instance lock,
// and every batch costs exactly one main-queue hop, which delivers it as two
// flags. A batch of the program's own windows alone is dropped (unless it
// moved a Space), so the dimmer's panels never make it render again.
//
// Two locks, never held together: the process-wide registry lock, only to
// find the one instance that receives, and the instance lock over the batch.
// Only one instance in the process can be active. Made with make(): queued
// drains and callbacks hold it weakly.
//
// start(), watchWindowIDs() and drain run on main; received() on any thread;
// stop() on main, or wherever the last reference goes.
class LYFocusEvents : public std::enable_shared_from_this<LYFocusEvents> {
  public:
    static std::shared_ptr<LYFocusEvents> make();
    ~LYFocusEvents();
    LYFocusEvents(const LYFocusEvents &) = delete;
    LYFocusEvents &operator=(const LYFocusEvents &) = delete;

    // Once per delivered batch, on main: whether the batch can change what is
    // on screen (surface) and which window leads (semantic).
    std::function<void(bool surface, bool semantic)> onChange;

    // Registers for every event number and subscribes to the windows of the
    // full window list; false, undone, on any failure.
    bool start();
    // Subscribes to exactly these windows (duplicates and order do not
    // matter); an empty or oversized list, or a refusal, stops the source.
    bool watchWindowIDs(const QList<quint32> &windows);
    void stop();

    // One event with its window number (0: none), from any thread.
    void received(quint32 eventNumber, quint32 window);
    // The window number an event's payload carries; 0 when the payload is
    // missing or too short. Never reads past length.
    static quint32 windowNumber(quint32 eventNumber, const void *payload, std::size_t length);
    // Whether the window server's event number is one this source takes.
    static bool isWatchedEvent(quint32 eventNumber);
    // The numbers of the program's own windows, hidden ones too: an
    // ordered-out window keeps its number.
    static QList<quint32> ownWindowNumbers();

    bool active() const;
    bool receiving() const;
    bool hasPendingEvents() const;
    quint64 notifications() const;
    quint64 batches() const { return batches_; }
    QList<quint32> watched() const;

    static constexpr int kPendingLimit = 512;
    static constexpr int kWatchLimit = 10000;

  private:
    LYFocusEvents() = default;
    void drain(quint64 generation);

    mutable std::mutex lock_;
    // Under lock_.
    bool active_ = false;
    bool receiving_ = false;
    bool hasPendingEvents_ = false;
    QSet<quint32> pending_;
    bool pendingSurface_ = false;
    bool pendingSpace_ = false;
    bool pendingSemantic_ = false;
    bool scheduled_ = false;
    bool registered_ = false;
    quint64 generation_ = 0;
    quint64 notifications_ = 0;
    QList<quint32> watched_;
    qint32 connection_ = 0;
    // Main only.
    quint64 batches_ = 0;
};
