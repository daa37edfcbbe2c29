#pragma once

#include "platform/SymbolicHotKeys.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// The simulated desktop's symbolic hot keys. They belong to the user's
// session, not to one process, and the guardian process must be able to give
// back what the program switched off; so they live in a file that every
// process of the program opens: a JSON object of hot-key numbers to Booleans,
// by default in the state folder (~/.local/state/岚页/simulated-desktop/
// symbolic-hotkeys.json, below a test's temporary home in tests). A number
// the file does not hold, or a file that cannot be read, is enabled, as the
// system's own shortcuts are. A read opens the file only when it changed
// since the last read (its identity, size or modification time differ), so
// another process's change is seen at the next call; a change rewrites it
// atomically under an exclusive lock on a lock file beside it, so two
// processes changing it at once lose nothing. Without Qt: the guardian
// process runs on it.
class SimSymbolicHotKeys : public SymbolicHotKeys {
  public:
    explicit SimSymbolicHotKeys(std::string storePath = defaultStorePath());

    static std::string defaultStorePath();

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

  private:
    // The file's content: hot-key numbers (as written) to states.
    using Store = std::map<std::string, bool>;

    // What stat() tells of the file; equal stamps: unchanged, as far as a
    // reader can tell without opening it.
    struct Stamp {
        bool exists = false;
        uint64_t device = 0, inode = 0;
        int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator==(const Stamp &) const = default;
    };

    // The file's content, read again only when its stamp changed.
    Store readStore();
    Store readFile() const;
    Stamp stamp() const;

    std::string storePath_;
    std::mutex mutex_; // the cache below
    std::optional<Stamp> cachedStamp_;
    Store cached_;
    std::atomic<uint64_t> changes_ = 0;
    std::atomic<bool> available_ = true;
    std::atomic<bool> refusesChanges_ = false;
};
