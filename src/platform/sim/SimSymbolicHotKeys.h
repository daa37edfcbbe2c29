#pragma once

#include "platform/SymbolicHotKeys.h"

#include "base/LYFileBytes.h"
#include "platform/sim/SimSymbolicHotKeysText.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

// The simulated desktop's symbolic hot keys. They belong to the user's
// session, not to one process, and the guardian process must be able to give
// back what the program switched off; so they live in a file that every
// process of the program opens: a JSON object of hot-key numbers to Booleans,
// by default in the state folder (~/.local/state/岚页/simulated-desktop/
// symbolic-hotkeys.json, below a test's temporary home in tests). A number
// the file does not hold, or holds with a value other than true or false, is
// enabled, as the system's own shortcuts are; a change rewrites that number's
// entry alone and keeps every other entry as written (SimSymbolicHotKeysText).
// A file that is there but cannot be read as a JSON object counts as all
// enabled and is never changed: a change is refused. A read opens the file
// only when it changed since the last read (its identity, size or
// modification time differ), so another process's change is seen at the next
// call; a change rewrites it atomically under an exclusive lock on a lock file
// beside it, so two processes changing it at once lose nothing. Without Qt:
// the guardian process runs on it.
class SimSymbolicHotKeys : public SymbolicHotKeys {
  public:
    explicit SimSymbolicHotKeys(std::string storePath = defaultStorePath());

    static std::string defaultStorePath();
    const std::string &storePath() const { return storePath_; }

    bool available() override { return available_; }
    bool isEnabled(int hotKey) override;
    void setEnabled(int hotKey, bool enabled) override;

    // --- steering (this process only) ---
    void setAvailable(bool available) { available_ = available; }
    // Changes are ignored from now on, as when the system refuses them.
    void setRefusesChanges(bool refuses) { refusesChanges_ = refuses; }
    // Runs after each change this process made, on the caller's thread.
    std::function<void(int hotKey, bool enabled)> onSet;
    // Counts the changes this process made.
    uint64_t changeCount() const { return changes_; }

    // Why the file, or one hot key's value in it, cannot be used, or why a
    // change could not be written.
    struct Fault {
        LYFileBytes read;   // how the read ended: Read when the text is at fault
        std::string text;   // where and why the text is no JSON object; "" when it is one
        int hotKey = 0;     // else the hot key whose value is no Boolean,
        std::string value;  // and its value as written
        int written = 0;    // else the errno of a change that could not be written,
        std::string folder; // in making this folder when that was the step that failed
    };
    // Runs on the caller's thread, outside any lock, when a call meets a
    // fault: a reading of the file tells each fault once, a refused change
    // tells the file's fault again, and a change that cannot be written
    // tells why each time.
    std::function<void(const Fault &)> onFault;

  private:
    // The file as read: its entries (none when it is missing), or why it
    // cannot be used; with the faults this reading has told.
    struct Reading {
        std::optional<SimSymbolicHotKeysText> store;
        Fault fault;
        bool toldFile = false;
        std::set<int> toldValues;
    };

    // What stat() tells of the file; equal stamps: unchanged, as far as a
    // reader can tell without opening it.
    struct Stamp {
        bool exists = false;
        uint64_t device = 0, inode = 0;
        int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator==(const Stamp &) const = default;
    };

    // The file, read again only when its stamp changed.
    std::shared_ptr<Reading> readStore();
    Reading readFile() const;
    Stamp stamp() const;
    // Whether the reading's fault (the file's, or else hotKey's value) is to
    // be told now, and notes it as told.
    bool firstTelling(Reading &reading, int hotKey);
    void tell(const Fault &fault) const;

    std::string storePath_;
    std::mutex mutex_; // the cache below
    std::optional<Stamp> cachedStamp_;
    std::shared_ptr<Reading> cached_;
    std::atomic<uint64_t> changes_ = 0;
    std::atomic<bool> available_ = true;
    std::atomic<bool> refusesChanges_ = false;
};
