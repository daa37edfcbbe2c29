#include "platform/sim/SimSymbolicHotKeys.h"

#include "base/LYFileBytes.h"
#include "base/LYFolderPaths.h"

#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int64_t LYStoreLimit = 64 * 1024;

// Holds an exclusive lock on a lock file for its lifetime; without the file
// the change goes ahead unlocked rather than not at all.
class StoreLock {
  public:
    explicit StoreLock(const std::string &path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~StoreLock() {
        if (fd_ >= 0)
            ::close(fd_); // closing gives the lock back
    }
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

  private:
    int fd_;
};

// Reads the one shape the store is written in: a flat JSON object whose keys
// are plain texts (no escapes) and whose values are true or false, blanks
// between the parts. Anything else is no store at all.
class StoreReader {
  public:
    explicit StoreReader(std::string_view text) : text_(text) {}

    std::optional<std::map<std::string, bool>> read() {
        std::map<std::string, bool> store;
        if (!take('{'))
            return std::nullopt;
        if (take('}'))
            return atEnd() ? std::optional(store) : std::nullopt;
        do {
            std::optional<std::string> key = this->key();
            std::optional<bool> value = key && take(':') ? flag() : std::nullopt;
            if (!value)
                return std::nullopt;
            store[*key] = *value;
        } while (take(','));
        return take('}') && atEnd() ? std::optional(store) : std::nullopt;
    }

  private:
    void skipBlanks() {
        while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
            ++at_;
    }
    bool take(char c) {
        skipBlanks();
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    bool take(std::string_view word) {
        skipBlanks();
        if (!text_.substr(at_).starts_with(word))
            return false;
        at_ += word.size();
        return true;
    }
    std::optional<std::string> key() {
        if (!take('"'))
            return std::nullopt;
        const size_t end = text_.find_first_of("\"\\", at_);
        if (end == std::string_view::npos || text_[end] != '"')
            return std::nullopt;
        std::string key(text_.substr(at_, end - at_));
        at_ = end + 1;
        return key;
    }
    std::optional<bool> flag() {
        if (take(std::string_view("true")))
            return true;
        if (take(std::string_view("false")))
            return false;
        return std::nullopt;
    }
    bool atEnd() {
        skipBlanks();
        return at_ == text_.size();
    }

    std::string_view text_;
    size_t at_ = 0;
};

std::string storeText(const std::map<std::string, bool> &store) {
    std::string text = "{";
    for (const auto &[key, enabled] : store)
        text += (text.size() > 1 ? ",\n    \"" : "\n    \"") + key + "\": " + (enabled ? "true" : "false");
    return text + (store.empty() ? "}\n" : "\n}\n");
}

} // namespace

SimSymbolicHotKeys::SimSymbolicHotKeys(std::string storePath) : storePath_(std::move(storePath)) {}

std::string SimSymbolicHotKeys::defaultStorePath() {
    return LYStateFolderPath() + "/simulated-desktop/symbolic-hotkeys.json";
}

bool SimSymbolicHotKeys::isEnabled(int hotKey) {
    const Store store = readStore();
    const auto found = store.find(std::to_string(hotKey));
    return found == store.end() || found->second;
}

void SimSymbolicHotKeys::setEnabled(int hotKey, bool enabled) {
    if (refusesChanges_)
        return;
    std::string failed;
    if (LYMakeFolders(LYParentFolder(storePath_), &failed) != 0)
        return;
    {
        const StoreLock lock(storePath_ + ".lock");
        // Under the lock another process's change must be seen, whatever the stamp says.
        Store store = readFile();
        store[std::to_string(hotKey)] = enabled;
        if (LYWriteFileBytes(storePath_, storeText(store), LYFilePlacement::Replace, 0600) != 0)
            return;
    }
    ++changes_;
    if (onSet)
        onSet(hotKey, enabled);
}

SimSymbolicHotKeys::Store SimSymbolicHotKeys::readStore() {
    const Stamp now = stamp();
    std::lock_guard guard(mutex_);
    if (cachedStamp_ != now) {
        cached_ = now.exists ? readFile() : Store();
        cachedStamp_ = now;
    }
    return cached_;
}

SimSymbolicHotKeys::Store SimSymbolicHotKeys::readFile() const {
    const LYFileBytes file = LYReadFileBytes(storePath_, 0, LYStoreLimit, std::nullopt);
    if (file.status != LYFileBytes::Status::Read)
        return {};
    return StoreReader(file.bytes).read().value_or(Store());
}

SimSymbolicHotKeys::Stamp SimSymbolicHotKeys::stamp() const {
    struct stat status {};
    if (::stat(storePath_.c_str(), &status) != 0)
        return {};
    return {true,
            uint64_t(status.st_dev),
            uint64_t(status.st_ino),
            int64_t(status.st_size),
            int64_t(status.st_mtim.tv_sec),
            int64_t(status.st_mtim.tv_nsec)};
}
