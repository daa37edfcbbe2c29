#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

// The file steps under every read and write of the program, without Qt, so
// that the hot-key guardian process (which maps no Qt library) shares them:
// a bounded read of a regular file, the atomic replace through a temporary
// file, and folder creation. Paths are bytes as the kernel takes them;
// failures are values (an errno, or what was found instead of a regular
// file), for the callers to put in words.

class LYFileLock;

struct LYFileBytes {
    enum class Status {
        Read,       // bytes holds the whole file
        Missing,    // no file at that path
        System,     // a call failed: error holds its errno
        NotRegular, // mode holds what is there instead
        OtherOwner, // owner holds whose it is
        TooLarge,   // larger than the limit, or grew beyond it while read
    };
    Status status = Status::Missing;
    std::string bytes;
    int error = 0;
    mode_t mode = 0;
    uid_t owner = 0;
};

// Opens path (with extraFlags added, such as O_NOFOLLOW), checks with fstat
// that it is a regular file of at most maxBytes, and of owner when one is
// given, and reads it whole. Never reads beyond maxBytes.
LYFileBytes LYReadFileBytes(const std::string &path, int extraFlags, int64_t maxBytes,
                            std::optional<uid_t> owner);

// Opens path as LYReadFileBytes does and makes the same checks, but reads
// nothing, for a file another library will open: Read (with no bytes) when it
// opens as a regular file of at most maxBytes.
LYFileBytes LYCheckRegularFile(const std::string &path, int extraFlags, int64_t maxBytes);

enum class LYFilePlacement {
    Replace,     // the new file takes the name, whatever held it before
    NewNameOnly, // the name must be free: a backup never replaces anything
};

// Writes into a temporary file beside path (created 0600, then given mode,
// named ".<name>.tmp-XXXXXX"), flushes it to disk, then gives it the name. A
// reader never sees a partial file under the name, and a failure leaves the
// name as it was and removes the temporary file; a process killed meanwhile
// leaves only the temporary file, which the next start removes. 0, or the
// errno of the step that failed.
int LYWriteFileBytes(const std::string &path, const std::string &bytes, LYFilePlacement placement,
                     mode_t mode);

// Writes as LYWriteFileBytes does, in the place of the file that file opened
// and of it only: a name whose file is gone is never made again (ENOENT), and
// another file that stands there meanwhile stays (ESTALE). Where the file
// system can, the names are exchanged in one step and the file that left is
// checked: another one is put back with a second exchange. Where it cannot
// (EINVAL, ENOTSUP: NFS, many FUSE file systems), the new file is renamed over
// the name after a check, which holds only under the lock, so that nothing
// that keeps to it changes the name in between: without the lock, its error.
int LYRewriteFileBytes(const LYFileLock &file, const std::string &bytes, mode_t mode);

// What stands before the last "/" of path ("/" for a top folder, "." for a
// bare name): the folder the kernel looks the name up in.
std::string LYParentFolder(const std::string &path);

// Creates path and its missing parent folders, each one owner-only (0700);
// folders that exist are left as they are. 0, or the errno with *failed
// naming the folder that could not be made.
int LYMakeFolders(const std::string &path, std::string *failed);
