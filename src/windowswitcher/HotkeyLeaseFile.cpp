/*
 * Reads, writes, deletes and interprets lease files for both the program and its guardian. Reading
 * yields a tree only for a file that passes the checks on owner, size and root type; the lookups
 * then take single values out of it and answer with nothing when a value is missing or of the
 * wrong type. Replacing and deleting first try for the file's lock, for a bounded time, and go on
 * even without it. WHRewriteFile instead works under a lock its caller already holds. The restore
 * works from the tree alone and touches no file.
 */
#include "windowswitcher/HotkeyLeaseFile.h"

#include "base/LYFileBytes.h"
#include "base/LYFolderPaths.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <unistd.h>
#include <utility>

namespace {

constexpr int64_t WHReadLimit = 16384;
// These numbers, written in decimal, are also the keys looked up in "original".
constexpr int WHHotKeys[] = {LYSymbolicHotKeyCommandTab, LYSymbolicHotKeyCommandShiftTab};

// A number's value: integers (kept unsigned by this version of libplist, so
// read back as signed) and finite reals; Booleans are no numbers.
std::optional<double> numberOf(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The cast brings negative numbers back: -1 is held as 18446744073709551615 and reads as
        // -1 again.
        return double(int64_t(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        // A NaN must stop here: it would pass the range check in WHOwnerIn, where both comparisons
        // are false, and reach a conversion to an integer that is undefined.
        return std::isfinite(value) ? std::optional(value) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Booleans stored as numbers: true/false, or a number equal to exactly 1 or 0.
std::optional<bool> flagOf(plist_t node) {
    if (node && plist_get_node_type(node) == PLIST_BOOLEAN) {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    const std::optional<double> number = node ? numberOf(node) : std::nullopt;
    // An empty optional equals neither number, so a missing node, a text, 2 or 0.5 all give
    // nullopt rather than false.
    if (number == 1.0 || number == 0.0)
        return *number == 1.0;
    return std::nullopt;
}

// The last path component and what stands before it, as a path is split into
// folder and name: trailing slashes do not count as a component.
std::pair<std::string, std::string> folderAndName(std::string path) {
    // "/a/b/" gives "/a" and "b", "/b" gives "/" and "b", and "b" gives an empty folder. The size
    // check keeps the root "/" from being emptied.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Only a wait that ran out is reported; other lock errors are not. The flag is never set back to
// false, so the caller starts it at false.
void tellUnlocked(const LYFileLock &lock, bool *unlocked) {
    if (unlocked && lock.error() == ETIMEDOUT)
        *unlocked = true;
}

} // namespace

LYPropertyListTree WHReadFile(const std::string &path) {
    const LYFileBytes file = LYReadFileBytes(path, O_NOFOLLOW, WHReadLimit, ::geteuid());
    if (file.status != LYFileBytes::Status::Read)
        return {};
    LYPropertyListTree root = LYParsePropertyList(file.bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return {};
    return root;
}

bool WHWriteFile(const std::string &path, plist_t dictionary, bool *unlocked) {
    // The bytes are made before the lock is taken, so a dictionary that cannot be written costs no
    // wait and leaves the old file alone.
    const std::string bytes = LYBinaryPropertyList(dictionary);
    if (bytes.empty())
        return false;
    // The lock has to be a named object that lives past the write: a temporary would be gone
    // before the write began.
    const LYFileLock replaced(path, WHLockWait);
    tellUnlocked(replaced, unlocked);
    return LYWriteFileBytes(path, bytes, LYFilePlacement::Replace, 0600) == 0;
}

// Unlike WHWriteFile this returns an error number, so 0 is success. EINVAL stands for a dictionary
// that could not be turned into bytes.
int WHRewriteFile(const LYFileLock &lease, plist_t dictionary) {
    const std::string bytes = LYBinaryPropertyList(dictionary);
    return bytes.empty() ? EINVAL : LYRewriteFileBytes(lease, bytes, 0600);
}

void WHRemoveFile(const std::string &path, bool *unlocked) {
    const LYFileLock removed(path, WHLockWait);
    tellUnlocked(removed, unlocked);
    ::unlink(path.c_str());
}

bool WHRestoreFrom(plist_t lease, SymbolicHotKeys &hotKeys) {
    if (!hotKeys.available())
        return false;
    const plist_t original = plist_dict_get_item(lease, "original");
    // Exactly two entries, with both names found below, means there is no entry the restore would
    // pass over.
    if (!original || plist_get_node_type(original) != PLIST_DICT || plist_dict_get_size(original) != 2)
        return false;
    bool wanted[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::optional<bool> flag =
            flagOf(plist_dict_get_item(original, std::to_string(WHHotKeys[i]).c_str()));
        if (!flag)
            return false;
        wanted[i] = *flag;
        hotKeys.setEnabled(WHHotKeys[i], wanted[i]);
    }
    // Setting a hot key reports nothing here, so reading both back decides the result. Setting the
    // same values again is harmless, which lets the guardian repeat a failed restore.
    for (int i = 0; i < 2; ++i)
        if (hotKeys.isEnabled(WHHotKeys[i]) != wanted[i])
            return false;
    return true;
}

bool WHIsLeaseFile(const std::string &leasePath) {
    // Compared as text: "…/岚页/sub/../x" is not directly inside the folder.
    const auto [folder, name] = folderAndName(leasePath);
    return folder == LYDataFolderPath() && name.starts_with(LYHotkeyLeaseNamePrefix);
}

std::optional<int32_t> WHOwnerIn(plist_t lease) {
    const plist_t owner = plist_dict_get_item(lease, "owner");
    const std::optional<double> number = owner ? numberOf(owner) : std::nullopt;
    if (!number)
        return std::nullopt;
    // Truncated toward zero, as an integer is read from a number.
    const double whole = std::trunc(*number);
    // The range is checked before the conversion, because converting a double outside it is
    // undefined. 4321.9 becomes 4321, while 3000000000 gives nullopt.
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(whole);
}

bool WHStampMatchesIn(plist_t lease, int32_t pid, Processes &processes) {
    const std::optional<std::string> stamp = processes.startStamp(pid);
    const plist_t stored = plist_dict_get_item(lease, "stamp");
    // WHTextIn returns "" for a missing stamp as well as for an empty one, so the type is checked
    // first: a lease without a text stamp never matches.
    return stamp && stored && plist_get_node_type(stored) == PLIST_STRING &&
           WHTextIn(lease, "stamp") == *stamp;
}

std::string WHTextIn(plist_t dictionary, const char *key) {
    const plist_t node = plist_dict_get_item(dictionary, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    char *value = nullptr;
    // libplist hands out a copy that the caller frees, while the node still belongs to the
    // dictionary. The pointer stays null if no copy was made; the text is then empty, and freeing
    // null does nothing.
    plist_get_string_val(node, &value);
    std::string text = value ? value : "";
    std::free(value);
    return text;
}
